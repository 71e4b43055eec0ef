// The game plan editor's window-free decisions: worst-run warning, low
// trading-liquidity warning, auto-save names and the date pickers' limits.
#include "engine/GameplanEditRules.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orv;

namespace {

// A plan whose validation period starts on a Monday and spans AWeeks weeks.
TFGameplans PlanSpanning(int AWeeks, int AHoldingWeeks, bool AHold = false, bool AWorstRun = true) {
  // The validation starts on day 1 of week 1300 and ends on day 5 of week 1300 plus AWeeks.
  TFGameplans p = TFGameplans::Defaults(TTradeDate());
  p.Backtest.Start_Date = TTradeDate::Date(1300, 1);
  p.Backtest.End_Date = TTradeDate::Date(static_cast<std::uint16_t>(1300 + AWeeks), 5);
  p.Risks.HoldingPeriodWeeks = AHoldingWeeks;
  p.Risks.HoldingInfinite = AHold;
  p.WorstRun.IsSelected = AWorstRun;
  return p;
}

struct TWorstRunCase {
  int Weeks, HP;
  bool Hold, Switch;
  const char* Warning;
};

// With a four-week holding period, five periods need twenty weeks, so sixteen to nineteen weeks
// warn and twenty does not. With the switch off there is no warning. An infinite holding and a
// one-week holding each have their own message.
TEST(GameplanEditRules, WorstRunWarningByHoldingPeriodAndSpan) {
  static constexpr const char* Min5 = "Ignored: a minimum of 5 holding periods required";
  static const TWorstRunCase cases[] = {
      {16, 4, false, true, Min5},
      {17, 4, false, true, Min5},
      {18, 4, false, true, Min5},
      {19, 4, false, true, Min5},
      {20, 4, false, true, ""},
      {200, 4, false, false, ""},
      {200, 4, true, true, "Ignored: holding period cannot be infinite"},
      {200, 1, false, true, "Ignored: holding period must be longer than 1 week"},
  };
  for (const TWorstRunCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Weeks << " weeks, hp " << c.HP);
    EXPECT_EQ(WarningWorstRun(PlanSpanning(c.Weeks, c.HP, c.Hold, c.Switch)), c.Warning);
  }
}

TEST(GameplanEditRules, EmptyHistoryDoesNotWrapIntoAValidSpan) {
  // End_Date 0 (nothing collected): the span is negative, not 65535 weeks.
  TFGameplans p = PlanSpanning(20, 4);
  p.Backtest.End_Date = TTradeDate();
  // An end date of 0 gives a negative span, so there are too few holding periods.
  EXPECT_EQ(WarningWorstRun(p), "Ignored: a minimum of 5 holding periods required");
  TErrorList errors;
  // Verify with an empty history end also refuses the plan with the validation-period message.
  EXPECT_FALSE(p.Verify(errors, TTradeDate(), 5));
  EXPECT_NE(std::find(errors.begin(), errors.end(),
                      "Validation period should be at least 2 holdingperiods"),
            errors.end());
}

struct TLiquidityCase {
  float Min;
  std::int8_t Range;
  bool Selected;
  TTrade Trade;
  double LongPosition;
  bool Warning;
};

// The warning needs ADTL selected with a range that sets a minimum (between, or above the
// minimum). The investment per pick must also exceed 10100 per unit of Min, which is 10100 for Min
// 1 and 20200 for Min 2. Under long-short the investment is twice the long position over the
// picks: 80000 over 9 is 8889, below 10100, while 100000 over 9 is 11111, above it.
TEST(GameplanEditRules, LowTradingLiquidityStartsAbove101PercentOfTheMinimum) {
  // 100000 over 9 picks is 11111 per pick.
  static const TLiquidityCase cases[] = {
      {1, srBetween, true, ttLong, 0, true},
      {1, srAboveMin, true, ttLong, 0, true},
      {2, srBetween, true, ttLong, 0, false},  // 20200 > 11111
      {1, srBelowMax, true, ttLong, 0, false},
      {1, srBetween, false, ttLong, 0, false},
      // Long-short: twice the long position over the picks.
      {1, srBetween, true, ttLongShort, 40000, false},  // 80000 / 9 = 8889
      {1, srBetween, true, ttLongShort, 50000, true},   // 11111
  };
  for (const TLiquidityCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.Min << " range " << int(c.Range) << " trade " << int(c.Trade));
    TFGameplans p = TFGameplans::Defaults(TTradeDate());
    p.Backtest.InitialCapital = 100000;
    p.Risks.PFSize = 9;
    p.Risks.Trade = c.Trade;
    // The maximum, 100000, is never reached, so only the minimum decides.
    p.Rules.ADTL = TKovoSelectValues::Create(c.Selected, c.Min, 100000, c.Range, soNONE, 1);
    EXPECT_EQ(LowTradingLiquidity(p, c.LongPosition), c.Warning);
  }
  TFGameplans p = TFGameplans::Defaults(TTradeDate());
  p.Backtest.InitialCapital = 100000;
  p.Risks.PFSize = 9;
  // With no long position, the investment is the initial capital over the number of picks.
  EXPECT_NEAR(InvestmentPerPick(p, 0), 11111.11, 0.01);
}

TEST(GameplanEditRules, AutoSaveNamesAndOwnCopy) {
  // GetName adds " (m)" only once. Trim removes a "T: " prefix and a " (m)" suffix.
  EXPECT_EQ(TAutoSave::GetName("Alpha"), "Alpha (m)");
  EXPECT_EQ(TAutoSave::GetName("Alpha (m)"), "Alpha (m)");
  EXPECT_EQ(TAutoSave::Trim("T: SnP500 (m)"), "SnP500");
  EXPECT_EQ(TAutoSave::Trim("Alpha"), "Alpha");
  // Another plan's copy listed first is not this plan's copy.
  const std::vector<std::string> names = {"Beta (m)", "Alpha", "Alpha (m)", "Beta"};
  // GetIndex finds the position of the plan's "(m)" copy from either its plain or its copy name,
  // and gives -1 when there is no copy.
  EXPECT_EQ(TAutoSave::GetIndex(names, "Alpha"), 2);
  EXPECT_EQ(TAutoSave::GetIndex(names, "Alpha (m)"), 2);
  EXPECT_EQ(TAutoSave::GetIndex(names, "Beta"), 0);
  EXPECT_EQ(TAutoSave::GetIndex(names, "Gamma"), -1);
}

TEST(GameplanEditRules, PickerLimits) {
  // Each week of a four-week holding period counts fourteen days in these limits, so both the
  // latest start and the earliest end keep 56 days between start and end.
  TFGameplans p = PlanSpanning(100, 4);
  // The history end lies 300 days after the validation end.
  const TTradeDate historyStart(700), historyEnd(p.Backtest.End_Date + 300u);
  std::string error;
  TDayRange start = BacktestStartRange(p, historyStart, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(start.Min, 700);
  EXPECT_EQ(start.Max, p.Backtest.End_Date.Days - 56);  // 14 days per week of the hp
  const TDayRange end = BacktestEndRange(p, historyEnd);
  EXPECT_EQ(end.Min, p.Backtest.Start_Date.Days + 56);
  EXPECT_EQ(end.Max, historyEnd.Days);
  p.Risks.HoldingInfinite = true;
  // An infinite holding keeps only fourteen days between start and end.
  EXPECT_EQ(BacktestEndRange(p, historyEnd).Min, p.Backtest.Start_Date.Days + 14);
  p.Risks.HoldingInfinite = false;

  // With optimal weighting the start cannot precede the weighting end.
  p.Risks.Weighting.IsSelected = true;
  // Two learning periods of four weeks make a 56-day setup. The earliest start is therefore the
  // weighting's end, 100 days before the start plus 56.
  p.Risks.Weighting.LearningPeriodHPs = 2;
  p.Risks.Weighting.StartDate = p.Backtest.Start_Date - 100u;
  start = BacktestStartRange(p, historyStart, error);
  EXPECT_EQ(start.Min, p.Backtest.Start_Date.Days - 100 + 56);
  // Starting 60 days before the end, the weighting ends 4 days before the end. That is later than
  // the latest start at 56 days before the end, so no start is possible.
  p.Risks.Weighting.StartDate = p.Backtest.End_Date - 60u;  // its end lies past the latest start
  start = BacktestStartRange(p, historyStart, error);
  EXPECT_TRUE(start.Empty());
  EXPECT_EQ(error, "Validation enddate too close to weighting enddate\n");

  const TDayRange weighting = WeightingStartRange(p, historyStart);
  EXPECT_EQ(weighting.Min, 700);
  // The latest weighting start is the latest validation start (End minus 56) less the 56-day setup
  // and 7 more days.
  EXPECT_EQ(weighting.Max, p.Backtest.End_Date.Days - 56 - 56 - 7);
}

}  // namespace
