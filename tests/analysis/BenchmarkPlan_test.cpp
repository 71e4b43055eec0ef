// What the benchmark comparison takes from a game plan.
#include <gtest/gtest.h>

#include "analysis/BenchmarkComparison.h"
#include "engine/Curves.h"
#include "engine/Gameplan.h"

using namespace orv;

TEST(BenchmarkPlan, TakesIndexEndWeekHoldingPeriodAndCapital) {
  TFGameplans plan;
  plan.Backtest.Benchmark = tbDJIA;
  plan.Backtest.End_Date = TTradeDate::Date(2000, 3);
  plan.Backtest.InitialCapital = 25000;
  plan.Risks.HoldingPeriodWeeks = 4;
  TBenchmarkInvestment b = TBenchmarkInvestment::Of(plan);
  EXPECT_EQ(b.Benchmark, 1);
  EXPECT_EQ(b.LastWeek, 2000);
  EXPECT_EQ(b.HP, 4);
  EXPECT_EQ(b.Investment, 25000);
  EXPECT_EQ(ComparedCurve(plan), tcConstMondayStockEW);

  plan.Backtest.Benchmark = tbSP500;
  plan.Risks.HoldingInfinite = true;
  plan.Risks.Weighting.IsSelected = true;
  b = TBenchmarkInvestment::Of(plan);
  EXPECT_EQ(b.Benchmark, 0);
  EXPECT_EQ(b.HP, 32767);
  EXPECT_EQ(ComparedCurve(plan), tcConstMondayStockOW);
}
