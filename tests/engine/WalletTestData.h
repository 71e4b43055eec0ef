// Small in-memory quotes and calendars for wallet tests: every price is set
// by hand so that the account can be worked out line by line.
#pragma once

#include <map>
#include <utility>

#include "engine/Gameplan.h"
#include "engine/Portfolio.h"
#include "engine/Wallet.h"
#include "marketdata/SnP500.h"

namespace orvtest {

// Week 2010 starts on Monday 26 June 2000: a run of a few weeks stays in one year.
inline constexpr int kWeek = 2010;

class TMemQuotes : public orv::TDayValueSource {
 public:
  // Friday and Monday of AWeek at APrice (the same split factor and dividend).
  void Price(int AMem, int AWeek, double APrice, double ACSplit = 1, double ACDiv = 0) {
    orv::TShareWeekData& w = FWeeks[{AWeek, AMem}];
    w.WeekStatus = 0;
    w.ShareValue[orv::LTDoW] = {APrice, APrice, ACSplit, ACDiv};
    w.ShareValue[orv::FTDoW] = {APrice, APrice, ACSplit, ACDiv};
  }
  void Monday(int AMem, int AWeek, double APrice, double ACSplit = 1, double ACDiv = 0) {
    FWeeks[{AWeek, AMem}].ShareValue[orv::FTDoW] = {APrice, APrice, ACSplit, ACDiv};
  }
  // Only the adjusted price of both days.
  void Adjusted(int AMem, int AWeek, double AASP) {
    orv::TShareWeekData& w = FWeeks[{AWeek, AMem}];
    w.ShareValue[orv::LTDoW].ASP = w.ShareValue[orv::FTDoW].ASP = AASP;
  }
  // The stock has no values at all in AWeek.
  void Missing(int AMem, int AWeek) {
    FWeeks[{AWeek, AMem}].WeekStatus = orv::wfNoLastDay | orv::wfNoFirstDay;
  }
  // APrices from AFirstWeek on.
  void Prices(int AMem, int AFirstWeek, std::initializer_list<double> APrices) {
    int w = AFirstWeek;
    for (double p : APrices) Price(AMem, w++, p);
  }

  void GetDayValues(orv::TShareData& AData, int AWeek, int AMem) const override {
    AData = {nullptr, nullptr};
    auto f = FWeeks.find({AWeek, AMem});
    if (f != FWeeks.end() && f->second.IsValid(orv::LTDoW))
      AData[orv::LTDoW] = &f->second.ShareValue[orv::LTDoW];
    auto m = FWeeks.find({AWeek + 1, AMem});
    if (m != FWeeks.end() && m->second.IsValid(orv::FTDoW))
      AData[orv::FTDoW] = &m->second.ShareValue[orv::FTDoW];
  }

 private:
  std::map<std::pair<int, int>, orv::TShareWeekData> FWeeks;
};

// Weeks 0 .. ALastWeek trade Monday to Friday.
inline void Calendar(orv::TSnP500& AIndex, int ALastWeek) {
  orv::TSP500WeekData d;
  d.Reset(ALastWeek + 1);
  for (auto& w : d.Week) {
    w.SP500M = w.SP500F = w.DJIAM = w.DJIAF = 1000;
    w.FirstTradingDay = 1;
    w.Last_TradingDay = 5;
    w.TradingDays = 0x1F;
  }
  AIndex.Assign(d);
}

inline orv::TFGameplans Plan(int APFSize, int AHoldingPeriod, orv::TTrade ATrade = orv::ttLong,
                             int ACapital = 10000, int AFirstWeek = kWeek,
                             int ALastWeek = kWeek + 20) {
  orv::TFGameplans p =
      orv::TFGameplans::Defaults(orv::TTradeDate::Date(static_cast<std::uint16_t>(ALastWeek), 5));
  p.Risks.PFSize = APFSize;
  p.Risks.HoldingPeriodWeeks = AHoldingPeriod;
  p.Risks.HoldingInfinite = false;
  p.Risks.Trade = ATrade;
  p.Backtest.InitialCapital = ACapital;
  p.Backtest.Start_Date = orv::TTradeDate::Date(static_cast<std::uint16_t>(AFirstWeek), 1);
  p.Backtest.End_Date = orv::TTradeDate::Date(static_cast<std::uint16_t>(ALastWeek), 5);
  return p;
}

// A portfolio of the given memory indexes in rank order.
inline orv::TPortfolio* Picks(std::initializer_list<int> AMems) {
  auto* p = new orv::TPortfolio;
  orv::TRank r = 0;
  for (int m : AMems) p->Add(orv::TPortfolioItem{-1, r++, static_cast<orv::TMemID>(m)});
  return p;
}

}  // namespace orvtest
