// A small market for back tests through the store: stocks "S0", "S1", ...
// each with its own trend and a wave on top, and an index calendar whose
// weeks all have five trading days.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/QuotesTestDb.h"
#include "marketdata/CalendarFixture.h"

namespace orvtest {

// Stock AStock's Friday close in week AFirst + AWeek: a trend of
// (AStock - 3) % a week of its starting price, times a 10 % wave.
inline double TrendingPrice(int AStock, int AWeek) {
  return (10 + 2 * AStock) * (1 + 0.01 * (AStock - 3) * AWeek) *
         (1 + 0.1 * std::sin(0.5 * AWeek + AStock));
}

// AStocks stocks over weeks AFirst .. AFirst + AWeeks - 1 (Monday 1 % below
// Friday, liquidity 50, MAR 1) and the calendar of those weeks.
inline void WriteTrendingStocks(orv::TPMDatabase& ADb, int AFirst, int AWeeks, int AStocks = 8) {
  using namespace orv;
  std::vector<TStockWeeks> stocks;
  for (int s = 0; s < AStocks; ++s) {
    TStockWeeks st{"S" + std::to_string(s), AFirst, {}};
    for (int i = 0; i < AWeeks; ++i) {
      const double p = TrendingPrice(s, i);
      TShareWeekData w;
      w.WeekStatus = 0;
      w.ADTL = 50;
      w.MAR = 1;
      w.ShareValue[FTDoW] = {p * 0.99, p * 0.99, 1, 0};
      w.ShareValue[LTDoW] = {p, p, 1, 0};
      st.Weeks.push_back(w);
    }
    stocks.push_back(st);
  }
  WriteQuotes(ADb, stocks, AFirst + AWeeks);
  std::vector<TTradeDate> days;
  for (int w = AFirst; w < AFirst + AWeeks; ++w)
    for (int d = 1; d <= 5; ++d)
      days.push_back(TTradeDate::Date(static_cast<std::uint16_t>(w), static_cast<std::uint8_t>(d)));
  ADb.SP500Save(CalendarOf(days));
}

}  // namespace orvtest
