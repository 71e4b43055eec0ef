// The daily working rows of one symbol's history: as the adjustment walk
// hands them out, normalised, and the days a provider left out.
#pragma once

#include <string_view>

#include "core/RecordList.h"
#include "core/Symbol.h"
#include "core/TradeDate.h"

namespace orv {

// A ticker as stored: longer texts are cut to MaxSymbolLength characters.
inline TSymbol CutSymbol(std::string_view ASymbol) {
  return TSymbol(ASymbol.substr(0, MaxSymbolLength));
}

// One day of the walk over a history, newest day first.
struct TFSymbol_Prices {
  TSymbol Symbol;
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
  TSymbol Symbol;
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

using TFSymbol_PricesList = TRecordList<TFSymbol_Prices>;
using TFSymbol_PricesNormList = TRecordList<TFSymbol_PricesNorm>;
using TVoid = TRecordList<TVoidData>;

}  // namespace orv
