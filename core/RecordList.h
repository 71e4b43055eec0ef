// TRecordList<T>: a growable contiguous array of plain records with an
// arbitrary first index (Offset) and a locked cursor (Next) from which several
// worker threads take distinct elements.
//
// Only Next and NextReset lock by themselves; a caller that changes a shared
// list holds Locked() over its own sequence (the lock is re-entrant).
// Elements past Count survive a smaller Count, as the list never clears or
// frees on a count change: slots [0, max(FInit, FCount)) hold elements (for
// records with constructors, FInit never falls below FCount).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include "core/ListError.h"

namespace orv {

template <typename T>
class TRecordList {
  static_assert(std::is_default_constructible_v<T> && std::is_copy_assignable_v<T>,
                "record list elements are plain values");

 protected:
  // Trivial records grow with realloc and move with memmove.
  static constexpr bool kTrivial = std::is_trivially_copyable_v<T> &&
                                   std::is_trivially_destructible_v<T> &&
                                   alignof(T) <= alignof(std::max_align_t);

 public:
  TRecordList() = default;
  TRecordList(const TRecordList&) = delete;
  TRecordList& operator=(const TRecordList&) = delete;
  virtual ~TRecordList() { Reallocate(0); }

  // Element access by list index (Offset .. Offset + Count - 1).
  T Items(int Index) const { return *CheckedPtr(Index); }
  virtual void SetItem(int Index, const T& Value) { *CheckedPtr(Index) = Value; }
  const T& operator[](int Index) const { return *CheckedPtr(Index); }
  T* GetPItem(int Index) { return CheckedPtr(Index); }
  const T* GetPItem(int Index) const { return CheckedPtr(Index); }
  T* AddressOf(int Index) { return CheckedPtr(Index); }
  const T* AddressOf(int Index) const { return CheckedPtr(Index); }

  // The list index of the new element.
  virtual int Add(const T& Value) {
    // Members read once: the element store may alias them for the compiler.
    const int count = FCount;
    const int index = FOffset + count;
    if (count == FCapacity) return AddGrowing(Value);
    Put(count, Value);
    FCount = count + 1;
    return index;
  }
  // Appends AList (may be this list); the capacity becomes exactly the sum of
  // both counts. Answers the list index of the first appended element.
  virtual int Add(const TRecordList& AList) {
    const int n = AList.FCount;
    const int first = FCount;
    Reallocate(FCount + n);
    const T* src = AList.FItems;  // read after the reallocation: AList may be *this
    for (int i = 0; i < n; ++i) Put(first + i, src[i]);
    FCount = first + n;
    return FOffset + first;
  }

  // Positions 0 .. Count - 1 (Insert also Count); false for any other.
  bool Insert(int Index, const T& Value) {
    T copy(Value);  // Value may live in this list
    if (FCount == FCapacity) Reallocate(GrownCapacity(FCapacity));
    if (Index < 0 || Index > FCount) return false;
    if constexpr (kTrivial) {
      std::memmove(static_cast<void*>(FItems + Index + 1), FItems + Index,
                   sizeof(T) * static_cast<std::size_t>(FCount - Index));
      FItems[Index] = copy;
    } else {
      if (Index == FCount) {
        Put(FCount, std::move(copy));
      } else {
        Put(FCount, std::move(FItems[FCount - 1]));
        std::move_backward(FItems + Index, FItems + FCount - 1, FItems + FCount);
        FItems[Index] = std::move(copy);
      }
    }
    ++FCount;
    return true;
  }
  // Keeps the order: the tail moves down.
  virtual bool Delete(int Index) {
    if (Index < 0 || Index >= FCount) return false;
    if constexpr (kTrivial)
      std::memmove(static_cast<void*>(FItems + Index), FItems + Index + 1,
                   sizeof(T) * static_cast<std::size_t>(FCount - Index - 1));
    else
      std::move(FItems + Index + 1, FItems + FCount, FItems + Index);
    DropTail(FCount - 1);
    return true;
  }
  // The last element fills the hole; the order is lost.
  virtual bool DeleteFast(int Index) {
    if (Index < 0 || Index >= FCount) return false;
    if (Index != FCount - 1) FItems[Index] = std::move(FItems[FCount - 1]);
    DropTail(FCount - 1);
    return true;
  }

  // Copies count, offset, capacity and elements; the cursor restarts.
  virtual void Assign(const TRecordList& AList) {
    if (&AList != this) {
      FCount = 0;
      Reallocate(0);
      Reallocate(AList.FCapacity);
      for (int i = 0; i < AList.FCount; ++i) Put(i, AList.FItems[i]);
      FCount = AList.FCount;
      FOffset = AList.FOffset;
    }
    FNext = 0;
  }
  // Count and offset 0; the capacity is kept.
  virtual void Clear() {
    DropTail(0);
    FOffset = 0;
  }

  int Count() const { return FCount; }
  // A larger count than the capacity sizes the array exactly; elements are
  // neither cleared nor freed (new slots start value-initialised).
  void SetCount(int ACount) {
    if (ACount < 0) throw EListError::IndexOutOfBounds(ACount);
    if (ACount > FCapacity) Reallocate(ACount);
    NoteHighWater();
    for (; FInit < ACount; ++FInit) new (FItems + FInit) T();
    FCount = ACount;
  }
  int Capacity() const { return FCapacity; }
  void SetCapacity(int ACapacity) {
    if (ACapacity < FCount || ACapacity < 0) throw EListError::DataLoss(ACapacity);
    Reallocate(ACapacity);
  }
  void Shrink() { Reallocate(FCount); }
  void Shrink(int ACapacity) {
    if (ACapacity < 0) throw EListError::DataLoss(ACapacity);
    DropTail(std::min(FCount, ACapacity));
    Reallocate(ACapacity);
  }
  int Offset() const { return FOffset; }
  void SetOffset(int AOffset) { FOffset = AOffset; }

  // Holds the list's lock until the guard goes out of scope, also when an
  // exception leaves it: a lock left held would block the next thread for ever.
  using TLock = std::unique_lock<std::recursive_mutex>;
  [[nodiscard]] TLock Locked() const { return TLock(FLock); }

  // Hands out the next list index, each exactly once, to any thread.
  bool Next(int& Index) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FNext < 0 || FNext >= FCount) return false;
    Index = FOffset + FNext++;
    return true;
  }
  // Sets the cursor to a position (0 = the first element), not a list index.
  void NextReset(int ANextIndex = 0) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FNext = ANextIndex;
  }

  // The elements in storage order, for loops that need no list index.
  T* begin() { return FItems; }
  T* end() { return FItems + FCount; }
  const T* begin() const { return FItems; }
  const T* end() const { return FItems + FCount; }

 protected:
  T* CheckedPtr(int Index) const {
    const long long pos = static_cast<long long>(Index) - FOffset;
    if (pos < 0 || pos >= FCount) throw EListError::IndexOutOfBounds(Index);
    return FItems + pos;
  }

  // Lowers the count; the elements behind it stay.
  void DropTail(int ACount) {
    NoteHighWater();
    FCount = ACount;
  }
  void NoteHighWater() {
    if (FCount > FInit) FInit = FCount;
  }

  // Stores into slot APos (< FCapacity), constructing it when it never held one.
  template <typename U>
  void Put(int APos, U&& AValue) {
    if constexpr (kTrivial) {
      FItems[APos] = std::forward<U>(AValue);
    } else if (APos < FInit) {
      FItems[APos] = std::forward<U>(AValue);
    } else {
      new (FItems + APos) T(std::forward<U>(AValue));
      FInit = APos + 1;
    }
  }

  // Resizes the array to exactly ACapacity slots (>= FCount).
  void Reallocate(int ACapacity) {
    if (ACapacity == FCapacity) return;
    NoteHighWater();
    const int keep = std::min(FInit, ACapacity);
    if constexpr (kTrivial) {
      if (ACapacity == 0) {
        std::free(FItems);
        FItems = nullptr;
      } else {
        void* p = std::realloc(FItems, sizeof(T) * static_cast<std::size_t>(ACapacity));
        if (!p) throw std::bad_alloc();
        FItems = static_cast<T*>(p);
      }
    } else {
      T* items = nullptr;
      if (ACapacity > 0)
        items = static_cast<T*>(::operator new(sizeof(T) * static_cast<std::size_t>(ACapacity),
                                               std::align_val_t(alignof(T))));
      for (int i = 0; i < keep; ++i) new (items + i) T(std::move(FItems[i]));
      for (int i = 0; i < FInit; ++i) FItems[i].~T();
      if (FItems) ::operator delete(FItems, std::align_val_t(alignof(T)));
      FItems = items;
    }
    FInit = keep;
    FCapacity = ACapacity;
  }

  T* FItems = nullptr;
  int FCount = 0;
  int FCapacity = 0;
  int FInit = 0;  // slots holding constructed elements
  int FOffset = 0;
  int FNext = 0;
  mutable std::recursive_mutex FLock;

 private:
  // Cold path of Add: copy first, as Value may live in the array being moved.
  int AddGrowing(const T& Value) {
    T copy(Value);
    Reallocate(GrownCapacity(FCapacity));
    Put(FCount, std::move(copy));
    FCount++;
    return FOffset + FCount - 1;
  }
};

}  // namespace orv
