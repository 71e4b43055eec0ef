// A back test's constant-investment curve against the benchmark investment
// built from the index series, and the result line of the command-line tool.
#include "analysis/BenchmarkComparison.h"

#include <gtest/gtest.h>

#include <vector>

#include "marketdata/SnP500.h"

using namespace orv;

namespace {

// Weeks 0 .. ACount-1, full trading weeks, Monday closes from AMonday (0: no
// data that week); the DJIA at ten times the S&P 500.
TSP500WeekData Weeks(int ACount, double (*AMonday)(int)) {
  TSP500WeekData data;
  data.Reset(ACount);
  for (int w = 0; w < ACount; ++w) {
    TSP500WeekRecord& r = data.Week[static_cast<std::size_t>(w)];
    const double m = AMonday(w);
    if (m == 0) continue;
    r.SP500M = r.SP500F = m;
    r.DJIAM = r.DJIAF = 10 * m;
    r.FirstTradingDay = 1;
    r.Last_TradingDay = 5;
    r.TradingDays = 31;
  }
  return data;
}

double Alternating(int w) { return w % 2 ? 102 : 100; }

TBenchmarkInvestment Plan(int AHP, int AEndWeek, int ABenchmark = 0) {
  TBenchmarkInvestment plan;
  plan.Benchmark = ABenchmark;
  plan.LastWeek = AEndWeek;
  plan.HP = AHP;
  plan.Investment = 1000;
  return plan;
}

}  // namespace

// The benchmark investment runs from the curve's first week to the plan's
// end week; a curve whose gains are twice the benchmark's has beta 2 and,
// with twice the benchmark's average gain, alpha equal to the risk-free rate.
TEST(BenchmarkComparison, ComparesWithTheBenchmarkCashFlow) {
  TSnP500 index;
  index.Assign(Weeks(40, Alternating));
  const TBenchmarkInvestment plan = Plan(1, 33);
  TDateSeries cash, stock;
  ASSERT_TRUE(BenchmarkInvestment(index, plan, 3, cash, stock));
  EXPECT_EQ(cash.Title, "S&P500 (M) cashflow");
  EXPECT_EQ(stock.Title, "S&P500 (M) net liquidation value");
  ASSERT_EQ(cash.Count(), 31);  // weeks 3 .. 33
  EXPECT_EQ(cash.Points[0].Datum, TTradeDate::Date(3, 1));
  EXPECT_EQ(cash.Points[0].Value, 0);
  EXPECT_EQ(stock.Points[0].Value, 1000);
  EXPECT_EQ(cash.Points[30].Datum, TTradeDate::Date(33, 1));
  // Week 4: 100 after 102, held one week: the loss of 19.6 is cash.
  EXPECT_NEAR(cash.Points[1].Value, (100.0 / 102 - 1) * 1000, 1e-3);

  std::vector<double> curve;
  for (const TDatePoint& p : cash.Points) curve.push_back(5000 + 2 * p.Value);
  TVeV vev;
  TVevData data;
  ASSERT_TRUE(
      CompareWithBenchmark(data, vev, TValueSeries(curve), 3, plan, index, 0.03f, cash, stock));
  EXPECT_TRUE(data.IsValid);
  EXPECT_FLOAT_EQ(vev.RiskFreeRate(), 0.03f);
  EXPECT_EQ(vev.BenchmarkParam().M0, 30);
  EXPECT_NEAR(data.beta, 2, 1e-4);
  EXPECT_NEAR(data.alpha, 0.03, 1e-4);
  EXPECT_EQ(VevLine(data).rfind("vev valid=1 sharpe=", 0), 0u);

  // The DJIA, at ten times the S&P 500, gives the same gains over ten times the capital.
  TBenchmarkInvestment djia = plan;
  djia.Benchmark = 1;
  ASSERT_TRUE(BenchmarkInvestment(index, djia, 3, cash, stock));
  EXPECT_EQ(cash.Title, "DJIA (M) cashflow");
  EXPECT_NEAR(cash.Points[1].Value, (100.0 / 102 - 1) * 1000, 1e-3);
}

TEST(BenchmarkComparison, InvalidCases) {
  TSnP500 index;
  index.Assign(Weeks(40, [](int w) { return w == 2 ? 0.0 : Alternating(w); }));
  std::vector<double> curve(40, 1000.0);
  TDateSeries cash, stock;
  TVeV vev;
  TVevData data;
  // No Monday close in the first week: no benchmark to compare with.
  EXPECT_FALSE(CompareWithBenchmark(data, vev, TValueSeries(curve), 2, Plan(1, 39), index, 0.03f,
                                    cash, stock));
  EXPECT_FALSE(data.IsValid);
  // Hold: an infinite holding period never has 24 of them.
  const TBenchmarkInvestment hold = Plan(32767, 39);
  EXPECT_FALSE(
      CompareWithBenchmark(data, vev, TValueSeries(curve), 3, hold, index, 0.03f, cash, stock));
  EXPECT_EQ(VevLine(data), "vev valid=0 insufficient data");
  EXPECT_EQ(cash.Count(), 37);  // the benchmark is still built, never renewed
  EXPECT_EQ(cash.Points.back().Value, 0);
}

TEST(BenchmarkComparison, ResultLine) {
  TVevData data;
  data.IsValid = true;
  data.SharpeRatioCurve = 1.25f;
  data.SharpeRatioBenchmark = -0.5f;
  data.RiskIndicatorCurve = 4;
  data.RiskIndicatorBenchmark = 3;
  data.VeVCurve = 0.1775f;
  data.VeVBenchmark = 0.08f;
  data.alpha = 0.0266f;
  data.beta = UndefinedBeta;
  EXPECT_EQ(VevLine(data),
            "vev valid=1 sharpe=1.25 sharpe_bench=-0.5 risk=4 risk_bench=3 vev=0.1775 "
            "vev_bench=0.08 alpha=0.0266 beta=4294967296");
}
