// Weekly quotes written through the store, as a data collection leaves them:
// quotes, company histories, index weeks and symbols per week.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/TradeDate.h"
#include "store/PMDatabase.h"

namespace orvtest {

struct TStockWeeks {
  std::string Symbol;
  int FirstWeek = 0;
  std::vector<orv::TShareWeekData> Weeks;  // FirstWeek, FirstWeek + 1, ...
  orv::TYahooStatus Status = orv::ysOK;
};

// A week whose every value derives from AASP, so a swapped column shows.
inline orv::TShareWeekData Rec(double AASP, std::uint8_t AStatus = 0) {
  orv::TShareWeekData w;
  w.WeekStatus = AStatus;
  w.ADTL = AASP * 3 + 0.5;
  w.ShareValue[orv::FTDoW] = {AASP * 1.1, AASP * 0.9, 2, 0.25};
  w.ShareValue[orv::LTDoW] = {AASP * 1.2, AASP, 4, 0.5};
  w.Risk = -AASP / 10;
  w.MAR = AASP / 100;
  return w;
}

// A stock with one valid week per price, from AFirstWeek.
inline TStockWeeks Stock(const std::string& ASymbol, int AFirstWeek,
                         const std::vector<double>& APrices) {
  TStockWeeks s{ASymbol, AFirstWeek, {}};
  for (double p : APrices) s.Weeks.push_back(Rec(p));
  return s;
}

// Writes the stocks' quotes and histories (history from the Friday of the
// first week to that of the last), index weeks 0 .. AWeeks - 1 and the
// symbols per week.
inline void WriteQuotes(orv::TPMDatabase& ADb, const std::vector<TStockWeeks>& AStocks,
                        int AWeeks) {
  using namespace orv;
  TCompanyHistoryList histories;
  for (const TStockWeeks& s : AStocks) {
    TShareDataList list;
    list.SetOffset(s.FirstWeek);
    for (const TShareWeekData& w : s.Weeks) list.Add(w);
    ADb.QuotesSave(s.Symbol, &list);
    TCompanyHistory h;
    h.Symbol = s.Symbol;
    h.Status = s.Status;
    const int last = s.FirstWeek + static_cast<int>(s.Weeks.size()) - 1;
    h.DateStart = TTradeDate::Date(static_cast<std::uint16_t>(s.FirstWeek), 5);
    h.DateEnd = TTradeDate::Date(static_cast<std::uint16_t>(last), 5);
    histories.Add(h);
  }
  ADb.SaveHistoryList(histories);
  TSP500WeekData index;
  index.Reset(AWeeks);
  ADb.SP500Save(index);
  ADb.SymbolsPerWeekSave();
}

}  // namespace orvtest
