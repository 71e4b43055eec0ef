// The decisions of the game plan editor that need no window: the worst-run
// and low-liquidity warnings, the names of auto-saved copies and the date
// limits of the validation and weighting pickers.
#pragma once

#include <string>
#include <vector>

#include "core/TradeDate.h"
#include "engine/Gameplan.h"

namespace orv {

// The worst-run warning the tab shows; empty when there is none.
std::string WarningWorstRun(const TFGameplans& APlan);

// The amount one pick receives: twice the long position for a long-short
// plan, else the investment, divided by the number of picks.
double InvestmentPerPick(const TFGameplans& APlan, double ALongPosition);
// The trading-liquidity rule's minimum (M$) is low for the amount per pick:
// above 1.01 % of it. Never when the rule is off or applies only its maximum.
bool LowTradingLiquidity(const TFGameplans& APlan, double ALongPosition);

// Names of the copies a run stores before it runs a changed plan.
class TAutoSave {
 public:
  static constexpr const char* Mark = " (m)";
  static constexpr const char* TutorialMark = "T: ";
  // AName with " (m)" appended unless it has it.
  static std::string GetName(const std::string& AName);
  // AName without " (m)" and "T: ".
  static std::string Trim(const std::string& AName);
  // The name of the auto-saved copy that belongs to the plan AName.
  static std::string OwnCopy(const std::string& AName) { return GetName(Trim(AName)); }
  // The index of AName's own auto-saved copy in ANames, -1 when absent. Other
  // plans' copies are never taken for it.
  static int GetIndex(const std::vector<std::string>& ANames, const std::string& AName);
};

// A range of days for a date picker, in signed day numbers so that an empty
// history (day 0) cannot wrap around.
struct TDayRange {
  int Min = 0;
  int Max = 0;
  bool Empty() const { return Max < Min; }
};

// 14 days per week of the holding period; 14 days for "Hold".
int BacktestMinimumDays(const TGPRisks& ARisks);
// The choices of the validation start date. With optimal weighting the
// earliest is the weighting end date; AError is set (and the result
// empty) when that is after the latest choice.
TDayRange BacktestStartRange(const TFGameplans& APlan, TTradeDate AHistoryStart,
                             std::string& AError);
TDayRange BacktestEndRange(const TFGameplans& APlan, TTradeDate AHistoryEnd);
// The choices of the weighting start date: from the history start to the
// back-test end minus the setup period, two weeks per holding-period week and
// a week.
TDayRange WeightingStartRange(const TFGameplans& APlan, TTradeDate AHistoryStart);

}  // namespace orv
