// What the benchmark comparison takes from a game plan.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/BenchmarkComparison.h"
#include "engine/Curves.h"
#include "engine/Gameplan.h"
#include "engine/WalletSeries.h"
#include "marketdata/SnP500.h"

using namespace orv;

// Of takes the benchmark index, the end date's week, the holding period and the initial capital.
// Without weighting, the compared curve is the EW variant.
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
  // An infinite holding period becomes HP 32767, and selecting weighting switches the compared
  // curve to the OW variant.
  plan.Risks.HoldingInfinite = true;
  plan.Risks.Weighting.IsSelected = true;
  b = TBenchmarkInvestment::Of(plan);
  EXPECT_EQ(b.Benchmark, 0);
  EXPECT_EQ(b.HP, 32767);
  EXPECT_EQ(ComparedCurve(plan), tcConstMondayStockOW);
}

namespace {

// Mondays alternate between 100 and 102, with the DJIA at ten times those values, so each week has
// a gain or loss of known size.
TSP500WeekData AlternatingWeeks(int ACount) {
  TSP500WeekData data;
  data.Reset(ACount);
  for (int w = 0; w < ACount; ++w) {
    TSP500WeekRecord& r = data.Week[static_cast<std::size_t>(w)];
    r.SP500M = r.SP500F = w % 2 ? 102 : 100;
    r.DJIAM = r.DJIAF = 10 * r.SP500M;
    r.FirstTradingDay = 1;
    r.Last_TradingDay = 5;
    r.TradingDays = 31;
  }
  return data;
}

}  // namespace

// After a back test: the compared curve's points from week 3 (their Invest
// values twice the benchmark's cash flow plus a constant) against the plan's
// benchmark investment from that week to the plan's end week.
TEST(BenchmarkPlan, ComparesTheBacktestPoints) {
  TSnP500 index;
  index.Assign(AlternatingWeeks(40));
  TFGameplans plan;
  plan.Backtest.Benchmark = tbSP500;
  plan.Backtest.InitialCapital = 1000;
  plan.Backtest.End_Date = TTradeDate::Date(33, 5);
  plan.Risks.HoldingPeriodWeeks = 1;

  TDateSeries cash, stock;
  ASSERT_TRUE(BenchmarkInvestment(index, TBenchmarkInvestment::Of(plan), 3, cash, stock));
  std::vector<TWalletPoint> points;
  // One point for each benchmark week from week 3, each worth 5000 plus twice the benchmark's
  // cash. Doubled gains give beta 2.
  for (int i = 0; i < cash.Count(); ++i)
    points.push_back({2 + i, TTradeDate::Date(static_cast<std::uint16_t>(3 + i), 1),
                      5000 + 2 * cash.Points[static_cast<std::size_t>(i)].Value, 0});

  TVeV vev;
  TVevData data;
  TDateSeries bcash, bstock;
  ASSERT_TRUE(CompareBacktest(data, vev, plan, points, index, 0.03f, bcash, bstock));
  // Weeks 3 to 33 give 31 points, starting from the first curve point and ending at the plan's end
  // week.
  ASSERT_EQ(bcash.Count(), 31);
  EXPECT_EQ(bcash.Points.front().Datum, TTradeDate::Date(3, 1));
  EXPECT_EQ(bcash.Points.back().Datum, TTradeDate::Date(33, 1));
  EXPECT_NEAR(data.beta, 2, 1e-4);
  EXPECT_NEAR(data.alpha, 0.03, 1e-4);

  // A plan ending earlier: the benchmark is shorter than the curve.
  plan.Backtest.End_Date = TTradeDate::Date(30, 5);
  ASSERT_TRUE(CompareBacktest(data, vev, plan, points, index, 0.03f, bcash, bstock));
  EXPECT_EQ(vev.BenchmarkParam().M0, 27);
  EXPECT_EQ(vev.CurveParam().M0, 30);

  // With no back-test points there is nothing to compare, and the result line reports that.
  EXPECT_FALSE(CompareBacktest(data, vev, plan, {}, index, 0.03f, bcash, bstock));
  EXPECT_EQ(VevLine(data), "vev valid=0 insufficient data");
}
