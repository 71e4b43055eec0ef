// The widget tests' trend-following plan on the trending-stocks database:
// two picks a week from every stock of the watch list "All", held a week,
// over the collected weeks.
#pragma once

#include <string>

#include "engine/Gameplan.h"
#include "store/PMDatabase.h"

namespace orvtest {

inline orv::TFGameplans TrendFollowingPlan(orv::TPMDatabase& ADb, const std::string& AName,
                                           int AFirstWeek, int AWeeks) {
  using namespace orv;
  const TTradeDate end = TTradeDate::Date(AFirstWeek + AWeeks - 1, 5);
  TFGameplans p = TFGameplans::Defaults(end);
  p.Name = AName;
  p.WatchlistName = "All";
  p.Watchlist.id = ADb.WatchlistID("All");
  for (TKovoSelectValues* r :
       {&p.Rules.ADTL, &p.Rules.USP, &p.Rules.ASP, &p.Rules.MAR, &p.Rules.TREND})
    r->IsSelected = false;
  p.Rules.SurvivalTurns.IsSelected = true;
  p.Rules.SurvivalTurns.Fallers = false;
  p.Rules.SurvivalTurns.Short = 2;
  p.Rules.SurvivalTurns.LongSelected = false;
  p.Risks.PFSize = 2;
  p.Risks.HoldingPeriodWeeks = 1;
  p.Risks.HoldingInfinite = false;
  p.Risks.Trade = ttLong;
  p.Risks.Weighting.IsSelected = false;
  p.WorstRun.IsSelected = false;
  p.Backtest.InitialCapital = 100000;
  p.Backtest.Start_Date = TTradeDate::Date(AFirstWeek + 3, 1);
  p.Backtest.End_Date = end;
  return p;
}

}  // namespace orvtest
