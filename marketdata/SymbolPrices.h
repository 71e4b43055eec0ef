// The daily working rows of one symbol's history: as the adjustment walk
// hands them out, normalised, and the days a provider left out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/TradeDate.h"

namespace orv {

// A ticker is at most ten characters; longer texts are cut.
inline constexpr size_t MaxSymbolLength = 10;
inline std::string CutSymbol(std::string_view ASymbol) {
  return std::string(ASymbol.substr(0, MaxSymbolLength));
}

// One day of the walk over a history, newest day first.
struct TFSymbol_Prices {
  std::string Symbol;
  TTradeDate Datum;
  double USP = 0;           // unadjusted close
  double DTL = 0;           // traded value, millions of dollars
  double AdjClose = 0;      // the provider's adjusted close
  double CalcAdjClose = 0;  // the adjusted close computed here
  double Split = 1.0;       // product of the split factors met on this row
  double DivPerShare = 0;   // sum of the cash dividends met on this row
  double DPSyahoo = 0;
};

// One day, oldest first, with the adjusted close normalised to the oldest day.
struct TFSymbol_PricesNorm {
  std::string Symbol;
  TTradeDate Datum;
  double DTL = 0;
  double USP = 0;
  double AdjClose = 0;
  double CSplit = 1.0;
  double CDivPerShare = 0;
};

// A trading day missing in the provider's data; the events that fall on it
// and the adjustment factor in force there are recorded for interpolation.
struct TVoidData {
  TTradeDate datum;
  double Split = 1.0;
  double DivPerShare = 0;
  double AdjustFactor = 1.0;
};

using TFSymbol_PricesList = std::vector<TFSymbol_Prices>;
using TFSymbol_PricesNormList = std::vector<TFSymbol_PricesNorm>;
using TVoid = std::vector<TVoidData>;

}  // namespace orv
