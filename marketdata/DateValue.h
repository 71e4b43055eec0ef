// A dated value: the dividend and split events of a price history and the
// plain (date, close) series handed to the index history.
#pragma once

#include <algorithm>
#include <vector>

#include "core/TradeDate.h"

namespace orv {

struct TDateValue {
  TTradeDate Datum;
  double Value = 0;
};

// Orders by the day difference of the dates.
inline int SortCompareDateValue(const TDateValue& A, const TDateValue& B) {
  return A.Datum - B.Datum;
}

// The list of dated values, newest or oldest first as its owner sorts it.
// Held in a plain vector until the shared record lists are available.
class TDateValueSortlist {
public:
  int Add(const TDateValue& AValue) {
    FItems.push_back(AValue);
    return Count() - 1;
  }
  int Add(TTradeDate ADatum, double AValue) { return Add(TDateValue{ADatum, AValue}); }
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  const TDateValue& operator[](int AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
  TDateValue& operator[](int AIndex) { return FItems[static_cast<size_t>(AIndex)]; }
  void Clear() { FItems.clear(); }
  void Reserve(int ACount) { FItems.reserve(static_cast<size_t>(ACount)); }
  // Newest first; events of the same day keep their order.
  void SortNewestFirst() {
    std::stable_sort(FItems.begin(), FItems.end(), [](const TDateValue& A, const TDateValue& B) {
      return SortCompareDateValue(A, B) > 0;
    });
  }
  void SortOldestFirst() {
    std::stable_sort(FItems.begin(), FItems.end(), [](const TDateValue& A, const TDateValue& B) {
      return SortCompareDateValue(A, B) < 0;
    });
  }

private:
  std::vector<TDateValue> FItems;
};

using TDateValueList = TDateValueSortlist;

}  // namespace orv
