// The defects found in one symbol's price history, as the Outliers table keeps them.
#pragma once

#include <string>

#include "core/RecordList.h"
#include "store/Symbol.h"

namespace orv {

struct TFOutliers {
  TSymbol Symbol;
  std::string HistoryStart;  // "yyyymmdd"
  bool NotActive = false;
  bool Zero = false;
  bool Void = false;
  int Interpolated = 0;
  int Jump = 0;
  int AdjClose = 0;
  std::string OddOneOut;  // "yyyymmdd", empty when none
  int StockDividendErrors = 0;
};

using TOutlierlist = TRecordList<TFOutliers>;

}  // namespace orv
