/*
 * Decides, from a plan alone, whether the worst-run option is ignored and whether the liquidity
 * minimum is low for the amount each pick receives. It also builds and matches the names of
 * auto-saved copies and computes the day windows offered by the validation and weighting pickers.
 * Day arithmetic uses signed ints, so subtracting from an early or empty history gives a negative
 * or empty range instead of wrapping.
 */
#include "engine/GameplanEditRules.h"

#include <algorithm>

namespace orv {

std::string WarningWorstRun(const TFGameplans& APlan) {
  if (!APlan.WorstRun.IsSelected) return {};
  if (APlan.Risks.HoldingInfinite) return "Ignored: holding period cannot be infinite";
  const int hp = APlan.Risks.HoldingPeriodWeeks;
  if (hp > 1) {
    // Signed: an empty history has End_Date 0, before any start week.
    const int weeks =
        static_cast<int>(APlan.Backtest.End_Week()) - static_cast<int>(APlan.Backtest.StartWeek());
    // Integer division: with hp = 4, 20 weeks gives 5 periods and passes, while 19 weeks gives 4
    // and the warning.
    if (weeks / hp > 4) return {};
    return "Ignored: a minimum of 5 holding periods required";
  }
  return "Ignored: holding period must be longer than 1 week";
}

double InvestmentPerPick(const TFGameplans& APlan, double ALongPosition) {
  const double amount = APlan.Risks.Trade == ttLongShort
                            ? 2 * ALongPosition
                            : static_cast<double>(APlan.Backtest.InitialCapital);
  // A portfolio size of 0 or less leaves the amount undivided.
  return APlan.Risks.PFSize > 0 ? amount / APlan.Risks.PFSize : amount;
}

bool LowTradingLiquidity(const TFGameplans& APlan, double ALongPosition) {
  const TKovoSelectValues& adtl = APlan.Rules.ADTL;
  if (!adtl.IsSelected || adtl.Range == srBelowMax) return false;
  // The minimum is in millions: 10100 is 1.01 % of it.
  return InvestmentPerPick(APlan, ALongPosition) > static_cast<double>(adtl.FMin) * 10100.0;
}

std::string TAutoSave::GetName(const std::string& AName) {
  // The mark counts anywhere in the name, not only at the end.
  if (AName.find(Mark) != std::string::npos) return AName;
  return AName + Mark;
}

std::string TAutoSave::Trim(const std::string& AName) {
  std::string s = AName;
  // Every occurrence of either mark is erased wherever it sits: "T: A (m)" becomes "A".
  for (const std::string& mark : {std::string(Mark), std::string(TutorialMark)})
    for (auto pos = s.find(mark); pos != std::string::npos; pos = s.find(mark))
      s.erase(pos, mark.size());
  return s;
}

int TAutoSave::GetIndex(const std::vector<std::string>& ANames, const std::string& AName) {
  // Comparing against OwnCopy makes "T: A", "A" and "A (m)" all look for "A (m)". The match is
  // exact, so "AB (m)" is never taken for "A".
  const std::string copy = OwnCopy(AName);
  const auto it = std::find(ANames.begin(), ANames.end(), copy);
  return it == ANames.end() ? -1 : static_cast<int>(it - ANames.begin());
}

int BacktestMinimumDays(const TGPRisks& ARisks) {
  // A holding period below 1 counts as one week: 0 weeks gives 14 days, 3 weeks gives 42.
  return ARisks.HoldingInfinite ? 14 : 14 * std::max(1, ARisks.HoldingPeriodWeeks);
}

TDayRange BacktestStartRange(const TFGameplans& APlan, TTradeDate AHistoryStart,
                             std::string& AError) {
  AError.clear();
  TDayRange r;
  r.Max = static_cast<int>(APlan.Backtest.End_Date.Days) - BacktestMinimumDays(APlan.Risks);
  if (APlan.Risks.Weighting.IsSelected) {
    r.Min = static_cast<int>(APlan.Risks.Weighting.StartDate.Days) +
            APlan.Risks.WeightingSetupPeriodDays();
    if (r.Min > r.Max) {
      AError = "Validation enddate too close to weighting enddate\n";
      // Max below Min makes this range Empty().
      return {0, -1};
    }
  } else {
    r.Min = AHistoryStart.Days;
  }
  return r;
}

TDayRange BacktestEndRange(const TFGameplans& APlan, TTradeDate AHistoryEnd) {
  return {static_cast<int>(APlan.Backtest.Start_Date.Days) + BacktestMinimumDays(APlan.Risks),
          static_cast<int>(AHistoryEnd.Days)};
}

TDayRange WeightingStartRange(const TFGameplans& APlan, TTradeDate AHistoryStart) {
  // For example, an end day of 1000, a setup period of 70 days and a 4-week holding period give
  // Max = 1000 - 70 - 56 - 7 = 867.
  return {static_cast<int>(AHistoryStart.Days), static_cast<int>(APlan.Backtest.End_Date.Days) -
                                                    APlan.Risks.WeightingSetupPeriodDays() -
                                                    14 * APlan.Risks.HoldingPeriodWeeks - 7};
}

}  // namespace orv
