// TOwnedObjectList<T>: a growable array of objects the list owns and frees,
// with a locked cursor that can also walk backwards.
//
// Empty entries (nullptr) are allowed. Slots past Count are always empty.
#pragma once

#include <memory>
#include <mutex>

#include "core/ListError.h"

namespace orv {

template <typename T>
class TOwnedObjectList {
 public:
  TOwnedObjectList() = default;
  explicit TOwnedObjectList(int ACapacity) { Resize(ACapacity < 0 ? 0 : ACapacity); }
  TOwnedObjectList(const TOwnedObjectList&) = delete;
  TOwnedObjectList& operator=(const TOwnedObjectList&) = delete;
  virtual ~TOwnedObjectList() = default;

  // Takes ownership; answers the position.
  int Add(std::unique_ptr<T> AObject) {
    if (FCount == FCapacity) Resize(GrownCapacity(FCapacity));
    FItems[FCount] = std::move(AObject);
    return FCount++;
  }
  // Adopts a raw object (nullptr adds an empty entry).
  int Add(T* AObject) { return Add(std::unique_ptr<T>(AObject)); }

  T* Items(int Index) const { return Slot(Index).get(); }
  T* operator[](int Index) const { return Slot(Index).get(); }
  // Frees the object held at Index, then holds AObject.
  void SetItem(int Index, std::unique_ptr<T> AObject) { Slot(Index) = std::move(AObject); }

  // Removes and frees the entry; the tail moves down. Outside the range: nothing.
  void Delete(int Index) {
    if (Index < 0 || Index >= FCount) return;
    std::unique_ptr<T> removed = std::move(FItems[Index]);
    for (int i = Index; i < FCount - 1; ++i) FItems[i] = std::move(FItems[i + 1]);
    FItems[--FCount].reset();
  }

  int Count() const { return FCount; }
  // Growing past the capacity sizes the array exactly, with empty entries;
  // shrinking frees the dropped objects.
  void SetCount(int ACount) {
    if (ACount < 0) throw EListError::IndexOutOfBounds(ACount);
    if (ACount > FCapacity) Resize(ACount);
    for (int i = ACount; i < FCount; ++i) FItems[i].reset();
    FCount = ACount;
  }
  int Capacity() const { return FCapacity; }

  // Frees every object; count and capacity 0, cursor 0 and forward.
  virtual void Clear() {
    FItems.reset();
    FCount = 0;
    FCapacity = 0;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FNext = 0;
    FInverse = false;
  }

  // Holds the list's lock until the guard goes out of scope, also when an
  // exception leaves it: a lock left held would block the next thread for ever.
  using TLock = std::unique_lock<std::recursive_mutex>;
  [[nodiscard]] TLock Locked() const { return TLock(FLock); }

  // Hands out the next position, stepping backwards when the cursor is inverse.
  bool Next(int& Index) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FNext < 0 || FNext >= FCount) return false;
    Index = FInverse ? FNext-- : FNext++;
    return true;
  }
  // Inverse with ANextIndex 0 starts at the last element.
  void NextReset(int ANextIndex = 0, bool Inverse = false) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FInverse = Inverse;
    FNext = (Inverse && ANextIndex == 0) ? FCount - 1 : ANextIndex;
  }

 private:
  std::unique_ptr<T>& Slot(int Index) const {
    if (Index < 0 || Index >= FCount) throw EListError::IndexOutOfBounds(Index);
    return FItems[Index];
  }
  void Resize(int ACapacity) {
    auto items = std::make_unique<std::unique_ptr<T>[]>(static_cast<std::size_t>(ACapacity));
    for (int i = 0; i < FCount; ++i) items[i] = std::move(FItems[i]);
    FItems = std::move(items);
    FCapacity = ACapacity;
  }

  std::unique_ptr<std::unique_ptr<T>[]> FItems;
  int FCount = 0;
  int FCapacity = 0;
  int FNext = 0;
  bool FInverse = false;
  mutable std::recursive_mutex FLock;
};

}  // namespace orv
