// TRecordSortList<T>: a record list that remembers how it was last sorted, so
// a repeated sort costs nothing and Find can insist on ascending order.
//
// Appending, fast deletion and clearing forget the order; Insert, Delete,
// SetItem and SetCount keep it (the caller keeps the order intact).
#pragma once

#include <utility>

#include "core/RecordList.h"
#include "core/SortOrder.h"

namespace orv {

template <typename T>
class TRecordSortList : public TRecordList<T> {
  using Base = TRecordList<T>;

 public:
  // Negative, 0 or positive as A sorts before, with or after B.
  using TCompare = int (*)(const T& A, const T& B);
  struct TSortState {
    int Sign = 1;
    TSortOrder Order = soNONE;
    TCompare LastCompare = nullptr;
  };

  TRecordSortList() = default;
  explicit TRecordSortList(TCompare NativeCompare) : FNativeCompare(NativeCompare) {}

  int Add(const T& Value) override {
    FSort.Order = soNONE;
    return Base::Add(Value);
  }
  int Add(const Base& AList) override {
    FSort.Order = soNONE;
    return Base::Add(AList);
  }
  bool DeleteFast(int Index) override {
    FSort.Order = soNONE;
    return Base::DeleteFast(Index);
  }
  void Clear() override {
    FSort.Order = soNONE;
    Base::Clear();
  }
  // Also takes the sort state of another sort list (a plain list is unsorted).
  void Assign(const Base& AList) override {
    Base::Assign(AList);
    if (&AList == this) return;
    const auto* sorted = dynamic_cast<const TRecordSortList*>(&AList);
    FSort = sorted ? sorted->FSort : TSortState{};
  }

  const TSortState& SortState() const { return FSort; }
  TSortOrder Order() const { return FSort.Order; }
  TCompare NativeCompare() const { return FNativeCompare; }

  // With the native compare; nothing when already in ASortOrder by any compare.
  void Sort(TSortOrder ASortOrder) {
    if (FSort.Order == ASortOrder) return;
    if (!FNativeCompare) throw EListError("Compare function not defined:", ASortOrder);
    Sort(FNativeCompare, ASortOrder);
  }
  void Sort(TCompare Compare, TSortOrder ASortOrder) {
    if (!Compare) throw EListError("Compare function not defined:", ASortOrder);
    if (FSort.Order == ASortOrder && FSort.LastCompare == Compare) return;
    FSort.Sign = ASortOrder == ASC ? 1 : -1;
    if (this->FCount > 1) QuickSort(0, this->FCount - 1, Compare, FSort.Sign);
    FSort.Order = ASortOrder;
    FSort.LastCompare = Compare;
  }

  // Binary search with the native compare on an ascending list; Index is the
  // list index of an element equal to Item (any one of several).
  bool Find(const T& Item, int& Index) const {
    if (FSort.Order != ASC) throw EListError("Sorted list required!", FSort.Order);
    if (!FNativeCompare) throw EListError("Compare function not defined:", FSort.Order);
    int lo = 0, hi = this->FCount - 1;
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      const int r = FNativeCompare(this->FItems[mid], Item);
      if (r < 0) {
        lo = mid + 1;
      } else if (r > 0) {
        hi = mid - 1;
      } else {
        Index = this->FOffset + mid;
        return true;
      }
    }
    return false;
  }

  // Keeps the n largest (Top) or smallest (Bottom) elements, sorted.
  void Top(int n) {
    Keep(n, [this] { Sort(DESC); });
  }
  void Top(TCompare Compare, int n) {
    Keep(n, [&] { Sort(Compare, DESC); });
  }
  void Bottom(int n) {
    Keep(n, [this] { Sort(ASC); });
  }
  void Bottom(TCompare Compare, int n) {
    Keep(n, [&] { Sort(Compare, ASC); });
  }

  // Sorts ascending and keeps the first element of every run of equal ones.
  void RemoveDuplicates() {
    if (this->FCount < 2) return;
    if (!FNativeCompare) throw EListError("Compare function not defined:", ASC);
    RemoveDuplicates(FNativeCompare);
  }
  void RemoveDuplicates(TCompare Compare) {
    if (this->FCount < 2) return;
    Sort(Compare, ASC);
    T* items = this->FItems;
    int kept = 1;
    for (int i = 1; i < this->FCount; ++i)
      if (Compare(items[i], items[kept - 1]) != 0) {
        if (i != kept) items[kept] = std::move(items[i]);
        ++kept;
      }
    this->DropTail(kept);
    this->Shrink();
  }

 protected:
  template <typename SortFn>
  void Keep(int n, SortFn ASort) {
    if (n < 0 || n > this->FCount) throw EListError::IndexOutOfBounds(n);
    ASort();
    this->DropTail(n);
  }

  // Hoare quicksort on the middle element; recursion on the left part, a loop
  // on the right. Not stable: equal keys end in the order it leaves them.
  void QuickSort(int L, int R, TCompare Compare, int ASign) {
    T* items = this->FItems;
    // Results are reduced to -1/0/1 first so that no compare value overflows.
    auto cmp = [Compare, ASign](const T& a, const T& b) {
      const int r = Compare(a, b);
      return ((r > 0) - (r < 0)) * ASign;
    };
    int I = L;
    do {
      I = L;
      int J = R;
      const T pivot = items[L + (R - L) / 2];
      do {
        while (cmp(items[I], pivot) < 0) ++I;
        while (cmp(items[J], pivot) > 0) --J;
        if (I <= J) {
          if (I != J) std::swap(items[I], items[J]);
          ++I;
          --J;
        }
      } while (I <= J);
      if (L < J) QuickSort(L, J, Compare, ASign);
      L = I;
    } while (I < R);
  }

  TCompare FNativeCompare = nullptr;
  TSortState FSort;
};

}  // namespace orv
