// One parsed trading day and the newest-first list that holds a history.
#pragma once

#include <vector>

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
// Held in a plain vector until the shared record lists are available.
class THistoricalPriceList {
public:
  int Add(const THistoricalPrice& ARow) {
    if (FItems.size() == 1 && ARow.Datum >= FItems[0].Datum) FItems.clear();
    FItems.push_back(ARow);
    return Count() - 1;
  }
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  const THistoricalPrice& operator[](int AIndex) const {
    return FItems[static_cast<size_t>(AIndex)];
  }
  THistoricalPrice& operator[](int AIndex) { return FItems[static_cast<size_t>(AIndex)]; }
  void Clear() { FItems.clear(); }
  void Reserve(int ACount) { FItems.reserve(static_cast<size_t>(ACount)); }

private:
  std::vector<THistoricalPrice> FItems;
};

}  // namespace orv
