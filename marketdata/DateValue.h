// A dated value: the dividend and split events of a price history and the
// plain (date, close) series handed to the index history.
#pragma once

#include "core/RecordList.h"
#include "core/RecordSortList.h"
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

// Dated values sorted by date (newest first for the event lists of a history).
class TDateValueSortlist : public TRecordSortList<TDateValue> {
 public:
  TDateValueSortlist() : TRecordSortList<TDateValue>(&SortCompareDateValue) {}
  using TRecordSortList<TDateValue>::Add;
  int Add(TTradeDate ADatum, double AValue) { return Add(TDateValue{ADatum, AValue}); }
};

// Dated values in the order they were added.
class TDateValueList : public TRecordList<TDateValue> {
 public:
  using TRecordList<TDateValue>::Add;
  int Add(TTradeDate ADatum, double AValue) { return Add(TDateValue{ADatum, AValue}); }
};

}  // namespace orv
