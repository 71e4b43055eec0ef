// The plan the back-test benchmarks time: trend-following on the 13-week
// survival turns, 12 positions held 4 weeks, long, $48,000 from 7 Jan 1963 to
// AEnd, every other rule off.
#pragma once

#include <chrono>

#include "core/TradeDate.h"
#include "engine/Gameplan.h"

namespace orvbench {

// A calendar day as a trade date (days since 18 Dec 1961).
inline orv::TTradeDate BenchDay(int y, int m, int d) {
  using namespace std::chrono;
  const sys_days day{year{y} / month{static_cast<unsigned>(m)} / static_cast<unsigned>(d)};
  const sys_days origin{year{1961} / December / 18};
  return orv::TTradeDate(static_cast<int>((day - origin).count()));
}

inline orv::TFGameplans TrendFollowingPlan(orv::TTradeDate AEnd) {
  using namespace orv;
  TFGameplans plan = TFGameplans::Defaults(AEnd);
  for (TKovoSelectValues* r :
       {&plan.Rules.ADTL, &plan.Rules.USP, &plan.Rules.ASP, &plan.Rules.MAR, &plan.Rules.TREND})
    r->IsSelected = false;
  plan.Rules.SurvivalTurns.IsSelected = true;
  plan.Rules.SurvivalTurns.Fallers = false;  // trend-following
  plan.Rules.SurvivalTurns.Short = 13;
  plan.Risks.PFSize = 12;
  plan.Risks.HoldingPeriodWeeks = 4;
  plan.Risks.Trade = ttLong;
  plan.Backtest.InitialCapital = 48000;
  plan.Backtest.Start_Date = BenchDay(1963, 1, 7);
  plan.Backtest.End_Date = AEnd;
  return plan;
}

}  // namespace orvbench
