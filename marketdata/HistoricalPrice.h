// One parsed trading day and the newest-first list that holds a history.
#pragma once

#include "core/RecordList.h"
#include "core/TradeDate.h"

namespace orv {

struct THistoricalPrice {
  TTradeDate Datum;
  double USP = 0;        // unadjusted close
  double DTL = 0;        // traded value in millions of dollars (raw volume while parsing Yahoo)
  double SAdjClose = 0;  // close adjusted for splits only (Yahoo), else 0
  double AdjClose = 0;   // provider's close adjusted for splits and dividends (Yahoo), else 1

  void Clear() { *this = THistoricalPrice{}; }
};

// Rows newest first. While the list holds only its newest row, a further row
// dated on or after it replaces it: a provider line that repeats or precedes
// the newest day must not leave two newest days.
class THistoricalPriceList : public TRecordList<THistoricalPrice> {
 public:
  using TRecordList<THistoricalPrice>::Add;
  int Add(const THistoricalPrice& ARow) override {
    if (FCount == 1 && ARow.Datum >= FItems[0].Datum) FCount = 0;
    return TRecordList<THistoricalPrice>::Add(ARow);
  }
};

}  // namespace orv
