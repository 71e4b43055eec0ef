/*
 * These tests cover a game plan's own rules: a new plan's defaults and how Verify reports problems
 * under section headers. They also check that Verify corrects some values in place, and how the
 * plan counts holding periods and decides whether the worst run applies. Other tests cover values
 * derived from the risks, IsSame's comparison, which skips settings the plan does not use, and the
 * checks on a plan's name. Most tests build a plan, change one field per case and compare one
 * result.
 */
#include "engine/Gameplan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/GameplanStore.h"

using namespace orv;

namespace {

// Monday of week AWeek.
TTradeDate Monday(int AWeek) { return TTradeDate::Date(static_cast<std::uint16_t>(AWeek), 1); }

// A plan that passes validation: defaults over weeks 1000 to 1200 with the
// history ending in week 1300.
struct PlanFixture : ::testing::Test {
  // FHistoryEnd is declared before FPlan, so it is set when FPlan's initializer reads it.
  TTradeDate FHistoryEnd = Monday(1300);
  TFGameplans FPlan = [this] {
    TFGameplans p = TFGameplans::Defaults(FHistoryEnd);
    p.Backtest.Start_Date = Monday(1000);
    p.Backtest.End_Date = Monday(1200);
    return p;
  }();
};

}  // namespace

TEST(Gameplan, DefaultsOfANewPlan) {
  const TTradeDate end(22000);
  const TFGameplans p = TFGameplans::Defaults(end);
  EXPECT_EQ(p.Name, "<defaults>");
  EXPECT_EQ(p.WatchlistName, "unknown");
  EXPECT_EQ(p.Rules.ADTL.FMin, 2.5f);
  EXPECT_EQ(p.Rules.ADTL.FMax, 100000.f);
  EXPECT_EQ(p.Rules.ADTL.OrderCount, 12);
  EXPECT_TRUE(p.Rules.ASP.IsSelected);
  EXPECT_FALSE(p.Rules.MAR.IsSelected);
  EXPECT_EQ(p.Rules.TREND.FMin, -100.f);
  EXPECT_EQ(p.Rules.TREND.OrderCount, 51);
  EXPECT_EQ(p.Rules.WeeksInTrend, 13);
  EXPECT_TRUE(p.Rules.SurvivalTurns.Fallers);
  EXPECT_EQ(p.Risks.HedgeRatio, 35);
  EXPECT_EQ(p.Risks.PriceWeighting, pwUSP);
  EXPECT_EQ(p.Risks.Longevity.Weeks, 52);
  EXPECT_EQ(p.Risks.Weighting.LearningPeriodHPs, 9);
  EXPECT_EQ(p.Watchlist.Filters.Securities, 0x7FFFFFFFu);
  EXPECT_EQ(p.Watchlist.Filters.Sectors, 0x7FFF);
  EXPECT_EQ(p.WorstRun.Curve, tcConstMondayCashEW);
  // The default start is a fixed day. The end is the history end passed in.
  EXPECT_EQ(p.Backtest.Start_Date.AsYahooDateString(), "19850201");
  EXPECT_EQ(p.Backtest.End_Date, end);
  EXPECT_EQ(p.Backtest.InitialCapital, 48000);
  EXPECT_EQ(p.Backtest.Benchmark, tbSP500);
}

TEST_F(PlanFixture, VerifyCollectsMessagesUnderTheirSections) {
  struct {
    const char* What;
    std::function<void(TFGameplans&)> Change;
    int WatchlistSize;
    std::vector<std::string> Expected;
  } cases[] = {
      {"valid", [](TFGameplans&) {}, 10, {}},
      {"no watch list", [](TFGameplans&) {}, 0, {"Watchlist details:", "No watchlist selected"}},
      {"long period not longer",
       [](TFGameplans& p) {
         p.Rules.SurvivalTurns.IsSelected = true;
         p.Rules.SurvivalTurns.LongSelected = true;
         p.Rules.SurvivalTurns.Short = 4;
         p.Rules.SurvivalTurns.Long = 4;
       },
       10,
       {"Selection rules:",
        "Trend-reversion/following: Long period must be longer then short period"}},
      {"two rules in one section",
       [](TFGameplans& p) {
         p.Rules.USP.Order = DESC;
         p.Rules.USP.OrderCount = 0;
         p.Rules.TREND = TKovoSelectValues::Create(true, 5, -5, srBetween, ASC, 0);
       },
       10,
       {"Selection rules:", "Error in historical share price parameters",
        "Error in trend parameters"}},
      {"long-short without ranking and odd picks",
       [](TFGameplans& p) {
         p.Risks.Trade = ttLongShort;
         p.Risks.PFSize = 9;
       },
       10,
       {"Risk reduction:", "If trade is long-short, trend-reversion/following must be selected",
        "If trade is long-short, sizing (#of picks) must be even"}},
      {"ranking with a long holding period",
       [](TFGameplans& p) {
         p.Rules.SurvivalTurns.IsSelected = true;
         p.Risks.HoldingPeriodWeeks = 53;
       },
       10,
       {"Risk reduction:",
        "With trend-reversion/following selected, the holding period can be max. 52 weeks."}},
      {"weighting with infinite holding",
       [](TFGameplans& p) {
         p.Risks.Weighting.IsSelected = true;
         p.Risks.HoldingInfinite = true;
         p.Risks.Weighting.StartDate = Monday(1100);  // an overlap that is not reported
       },
       10,
       {"Risk reduction weighting:", "Holding period may not be infinite"}},
      {"weighting overlap and interval",
       [](TFGameplans& p) {
         p.Risks.Weighting.IsSelected = true;
         p.Risks.HoldingPeriodWeeks = 60;
         p.Risks.Weighting.LearningPeriodHPs = 1;
         p.Risks.Weighting.StartDate = Monday(950);
         // One 60-week period starting in week 950 ends in week 1010, inside the validation. The
         // later end keeps the validation at least two holding periods long.
         p.Backtest.End_Date = Monday(1250);
       },
       10,
       {"Risk reduction weighting:",
        "Overlap opt. weighting setup period with validation period not allowed",
        "Weighting interval [60] must fall between 1 and 52 weeks"}},
      {"weighting that ends on the start",
       [](TFGameplans& p) {
         p.Risks.Weighting.IsSelected = true;
         p.Risks.HoldingPeriodWeeks = 5;
         p.Risks.Weighting.StartDate = Monday(1000) - 5 * 9 * 7;
       },
       10,
       {}},
      {"short validation period",
       [](TFGameplans& p) { p.Backtest.End_Date = Monday(1002); },
       10,
       {"Backtest:", "Validation period should be at least 2 holdingperiods"}},
      {"too little per stock",
       [](TFGameplans& p) { p.Backtest.InitialCapital = 1199; },
       10,
       {"Backtest:", "Minimum Investment per stock is $100"}},
      {"exactly 100 per stock", [](TFGameplans& p) { p.Backtest.InitialCapital = 1200; }, 10, {}},
      {"no picks",
       [](TFGameplans& p) { p.Risks.PFSize = 0; },
       10,
       {"Backtest:", "Minimum Investment per stock is $100"}},
      {"sections in order",
       [](TFGameplans& p) {
         p.Backtest.InitialCapital = 10;
         p.Rules.ADTL.Order = ASC;
         p.Rules.ADTL.OrderCount = 0;
       },
       0,
       {"Watchlist details:", "No watchlist selected",
        "Selection rules:", "Error in trading liquidity parameters",
        "Backtest:", "Minimum Investment per stock is $100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TFGameplans p = FPlan;
    c.Change(p);
    // The list starts with a stale entry and must equal the expected messages exactly, so Verify
    // clears it first. Verify returns true only when no message is added.
    TErrorList errors{"left from before"};
    EXPECT_EQ(p.Verify(errors, FHistoryEnd, c.WatchlistSize), c.Expected.empty());
    EXPECT_EQ(errors, c.Expected);
  }
}

TEST_F(PlanFixture, VerifyCorrectsThePlanItChecks) {
  // A holding period below one week becomes one week, silently.
  TFGameplans p = FPlan;
  p.Risks.HoldingPeriodWeeks = 0;
  TErrorList errors;
  EXPECT_TRUE(p.Verify(errors, FHistoryEnd, 5));
  EXPECT_EQ(p.Risks.HoldingPeriodWeeks, 1);

  // An end after the history is moved back to the history's end.
  p = FPlan;
  // The end is thirty days past the history's end.
  p.Backtest.End_Date = FHistoryEnd + 30;
  EXPECT_TRUE(p.Verify(errors, FHistoryEnd, 5));
  EXPECT_EQ(p.Backtest.End_Date, FHistoryEnd);

  // The worst run needs a finite holding period of at least two weeks.
  struct {
    bool Infinite;
    int Weeks;
    bool WorstRunKept;
  } cases[] = {{false, 1, false}, {false, 2, true}, {true, 4, false}};
  for (const auto& c : cases) {
    p = FPlan;
    p.WorstRun.IsSelected = true;
    p.Risks.HoldingInfinite = c.Infinite;
    p.Risks.HoldingPeriodWeeks = c.Weeks;
    // Only the worst-run flag is checked here. A holding period of one week or an infinite holding
    // turns it off.
    p.Verify(errors, FHistoryEnd, 5);
    EXPECT_EQ(p.WorstRun.IsSelected, c.WorstRunKept) << c.Infinite << " " << c.Weeks;
  }
}

TEST_F(PlanFixture, InfiniteHoldingWithWeightingOnlyComplainsOnceAndDropsTheWorstRun) {
  TFGameplans p = FPlan;
  p.Risks.HoldingInfinite = true;
  p.Risks.Weighting.IsSelected = true;
  p.WorstRun.IsSelected = true;
  // Too short for two finite holding periods, but an infinite holding counts two.
  p.Backtest.End_Date = Monday(1001);
  TErrorList errors;
  EXPECT_FALSE(p.Verify(errors, FHistoryEnd, 5));
  EXPECT_EQ(errors,
            (TErrorList{"Risk reduction weighting:", "Holding period may not be infinite"}));
  EXPECT_FALSE(p.WorstRun.IsSelected);
}

// The count works in whole holding periods over the validation weeks. An infinite or zero-week
// holding gives 0, and a reversed span gives a negative count.
TEST(Gameplan, NrOfHoldingPeriods) {
  struct {
    TTradeDate Start, End;
    int Weeks;
    bool Infinite;
    int Periods;
  } cases[] = {
      {Monday(1000), Monday(1010), 4, false, 2},
      {Monday(1000), Monday(1010), 3, false, 3},
      {Monday(1000), Monday(1010), 4, true, 0},
      // A start on a Saturday begins with the next week.
      {TTradeDate::Date(1000, 6), Monday(1010), 3, false, 2},
      {TTradeDate::Date(1000, 5), Monday(1010), 3, false, 3},
      {Monday(1010), Monday(1000), 1, false, -11},
      {Monday(1000), Monday(1010), 0, false, 0},
  };
  for (const auto& c : cases) {
    TFGameplans p = TFGameplans::Defaults(TTradeDate());
    p.Backtest.Start_Date = c.Start;
    p.Backtest.End_Date = c.End;
    p.Risks.HoldingPeriodWeeks = c.Weeks;
    p.Risks.HoldingInfinite = c.Infinite;
    EXPECT_EQ(p.NrOfHoldingPeriods(), c.Periods) << c.Start.Days << " " << c.Weeks;
  }
}

// Five periods of two weeks need the end in week 1010, so week 1009 gives only four. The worst run
// must be selected, finite and at least two weeks long.
TEST(Gameplan, WorstRunValidNeedsFiveFiniteHoldingPeriods) {
  struct {
    bool Selected, Infinite;
    int Weeks, EndWeek;
    bool Valid;
  } cases[] = {
      {true, false, 2, 1010, true}, {true, false, 2, 1009, false},  {true, false, 1, 1100, false},
      {true, true, 2, 1100, false}, {false, false, 2, 1100, false},
  };
  for (const auto& c : cases) {
    TFGameplans p = TFGameplans::Defaults(TTradeDate());
    p.WorstRun.IsSelected = c.Selected;
    p.Risks.HoldingInfinite = c.Infinite;
    p.Risks.HoldingPeriodWeeks = c.Weeks;
    p.Backtest.Start_Date = Monday(1000);
    p.Backtest.End_Date = Monday(c.EndWeek);
    EXPECT_EQ(p.WorstRunValid(), c.Valid) << c.Weeks << " " << c.EndWeek;
  }
}

TEST(Gameplan, DerivedValues) {
  TFGameplans p = TFGameplans::Defaults(TTradeDate());
  p.Risks.HoldingPeriodWeeks = 4;
  p.Risks.Weighting.LearningPeriodHPs = 9;
  p.Risks.Weighting.StartDate = TTradeDate(20000);
  // The setup period is nine learning periods of four weeks, which is 9 × 4 × 7 = 252 days. The
  // weighting ends that many days after its start.
  EXPECT_EQ(p.Risks.WeightingSetupPeriodDays(), 252);
  EXPECT_EQ(p.Risks.WeightingEndDate(), TTradeDate(20252));
  EXPECT_EQ(p.Risks.HoldingPeriod(), 4);
  p.Risks.HoldingInfinite = true;
  // An infinite holding reports 32767 weeks.
  EXPECT_EQ(p.Risks.HoldingPeriod(), 32767);

  p.WorstRun.Criterion = tcReward;
  p.Risks.Weighting.Criterion = tcRisk;
  // The worst run's criterion applies until weighting is selected. After that the weighting's
  // criterion applies.
  EXPECT_EQ(p.GetCriterion(), tcReward);
  p.Risks.Weighting.IsSelected = true;
  EXPECT_EQ(p.GetCriterion(), tcRisk);
}

TEST(Gameplan, IsSameIgnoresWhatThePlanDoesNotUse) {
  const TFGameplans base = [] {
    TFGameplans p = TFGameplans::Defaults(TTradeDate(22000));
    p.Watchlist.id = 4;
    return p;
  }();
  struct {
    const char* What;
    std::function<void(TFGameplans&)> Change;
    bool Same;
  } cases[] = {
      {"name, id and date",
       [](TFGameplans& p) {
         p.Name = "x";
         p.idGameplan = 9;
         p.Datum = 1;
       },
       true},
      {"HasChanged", [](TFGameplans& p) { p.Watchlist.HasChanged = true; }, true},
      {"watch list id", [](TFGameplans& p) { p.Watchlist.id = 5; }, false},
      {"watch list id under the general list",
       [](TFGameplans& p) { p.Watchlist.GWLSelected = true; }, false},
      {"filters while off", [](TFGameplans& p) { p.Watchlist.Filters.Sectors = 1; }, true},
      {"bounds of a rule that is off", [](TFGameplans& p) { p.Rules.MAR.SetMax(3); }, true},
      {"bounds of a rule that is on", [](TFGameplans& p) { p.Rules.ADTL.SetMin(3); }, false},
      {"weeks in trend with the trend rule off", [](TFGameplans& p) { p.Rules.WeeksInTrend = 5; },
       true},
      {"ranking details while off", [](TFGameplans& p) { p.Rules.SurvivalTurns.Short = 7; }, true},
      {"holding weeks", [](TFGameplans& p) { p.Risks.HoldingPeriodWeeks = 9; }, false},
      {"longevity weeks while off", [](TFGameplans& p) { p.Risks.Longevity.Weeks = 9; }, true},
      {"hedge ratio of a long plan", [](TFGameplans& p) { p.Risks.HedgeRatio = 50; }, true},
      {"weighting details while off", [](TFGameplans& p) { p.Risks.Weighting.Threshold = 50; },
       true},
      {"worst-run criterion while off", [](TFGameplans& p) { p.WorstRun.Criterion = tcRisk; },
       true},
      {"worst-run curve and warning",
       [](TFGameplans& p) {
         p.WorstRun.Curve = tcCompPW;
         p.WorstRun.Warning = true;
       },
       true},
      {"benchmark", [](TFGameplans& p) { p.Backtest.Benchmark = tbDJIA; }, false},
      {"back-test place holder", [](TFGameplans& p) { p.Backtest.PlaceHolder = 3; }, true},
      {"trade", [](TFGameplans& p) { p.Risks.Trade = ttShort; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TFGameplans p = base;
    c.Change(p);
    // The last three arguments are the filter bit counts for sectors, exchanges and securities, as
    // WatchlistFiltersComparedInTheirLowBitsOnly shows.
    EXPECT_EQ(p.IsSame(base, 12, 4, 6), c.Same);
  }
  // Under "Hold" the number of weeks is not used.
  TFGameplans hold = base;
  hold.Risks.HoldingInfinite = true;
  TFGameplans hold9 = hold;
  hold9.Risks.HoldingPeriodWeeks = 9;
  // Two plans that both hold indefinitely match whatever their week counts.
  EXPECT_TRUE(hold9.IsSame(hold, 12, 4, 6));
}

TEST(Gameplan, IsSameDependsOnTheTrade) {
  // Under long-short the stock counting and the hedge ratio swap roles.
  TFGameplans a = TFGameplans::Defaults(TTradeDate(22000));
  a.Rules.SurvivalTurns.IsSelected = true;
  a.Risks.Weighting.IsSelected = true;
  struct {
    TTrade Trade;
    std::function<void(TFGameplans&)> Change;
    bool Same;
  } cases[] = {
      {ttLong, [](TFGameplans& p) { p.Rules.SurvivalTurns.AdaptiveStockCounting = true; }, false},
      {ttLongShort, [](TFGameplans& p) { p.Rules.SurvivalTurns.AdaptiveStockCounting = true; },
       true},
      {ttLong, [](TFGameplans& p) { p.Risks.HedgeRatio = 10; }, true},
      {ttLongShort, [](TFGameplans& p) { p.Risks.HedgeRatio = 10; }, false},
      {ttLong, [](TFGameplans& p) { p.Risks.Weighting.LongThenShort = false; }, true},
      {ttLongShort, [](TFGameplans& p) { p.Risks.Weighting.LongThenShort = false; }, false},
      {ttLong, [](TFGameplans& p) { p.Rules.SurvivalTurns.Long = 9; }, true},
  };
  for (const auto& c : cases) {
    TFGameplans base = a, p = a;
    // Both plans get the same trade, so only the case's change differs.
    base.Risks.Trade = p.Risks.Trade = c.Trade;
    c.Change(p);
    EXPECT_EQ(p.IsSame(base, 12, 4, 6), c.Same) << int(c.Trade);
  }
  // The long period counts once it is used.
  a.Rules.SurvivalTurns.LongSelected = true;
  TFGameplans longer = a;
  longer.Rules.SurvivalTurns.Long = 9;
  EXPECT_FALSE(longer.IsSame(a, 12, 4, 6));
}

TEST(Gameplan, WatchlistFiltersComparedInTheirLowBitsOnly) {
  TGPWatchlist a;
  a.FiltersSelected = true;
  TGPWatchlist b = a;
  b.Filters.Sectors = 0x0FFF;         // bits 12..14 cleared
  b.Filters.Exchanges = 0x000F;       // bits 4..14 cleared
  b.Filters.Securities = 0x0000003F;  // bits 6.. cleared
  // The low 12, 4 and 6 bits match the default masks, so b is the same at those widths. One more
  // bit in any count reaches a bit that b has cleared.
  EXPECT_TRUE(IsSame(a, b, 12, 4, 6));
  EXPECT_FALSE(IsSame(a, b, 13, 4, 6));
  EXPECT_FALSE(IsSame(a, b, 12, 5, 6));
  EXPECT_FALSE(IsSame(a, b, 12, 4, 7));
  // Under the general watch list the watch list id is ignored.
  b.GWLSelected = a.GWLSelected = true;
  b.id = 77;  // not compared for the general watch list
  EXPECT_TRUE(IsSame(a, b, 12, 4, 6));
}

TEST(Gameplan, NamesTheWindowWouldRefuseAreRefused) {
  struct {
    std::string Name;
    const char* Error;  // "" when the name may be stored
  } cases[] = {
      {"Momentum", ""},
      {"Ærø € 株", ""},
      {std::string(MaxGameplanNameLength, 'x'), ""},
      {std::string(MaxGameplanNameLength + 1, 'x'), "longer than 32767"},
      // Counted as the line edit counts: a character beyond the basic plane is two.
      {std::string(MaxGameplanNameLength - 1, 'x') + "\xF0\x9F\x98\x80", "longer than 32767"},
      {std::string(MaxGameplanNameLength - 1, 'x') + "\xC3\xA9", ""},
      {std::string("a\0b", 3), "control character"},
      {"tab\there", "control character"},
      {"line\nbreak", "control character"},
      {"del\x7f", "control character"},
      {"c1\xC2\x85", "control character"},
      {"", "needs a name"},
      {"   ", "needs a name"},
      {"T: Best15ETF", "tutorial"},
      {"My T: copy", "tutorial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name.substr(0, 40));
    const std::string error = GameplanNameError(c.Name);
    // An empty expected error means the name passes. Otherwise the error must contain the given
    // words.
    if (*c.Error == 0)
      EXPECT_EQ(error, "");
    else
      EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    EXPECT_LT(error.size(), 200u);  // never echoes a long name
  }
}
