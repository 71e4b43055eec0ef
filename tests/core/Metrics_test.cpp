/*
 * Checks the return and risk metrics against values worked by hand, including their edge cases. A
 * table of named cases runs through one parameterized test; each case holds a lambda, an expected
 * value and a tolerance. DrawDownOver and AverageAfter wrap the stateful TDrawDown and
 * TBufferAverage so that table rows can call them as plain functions. Separate tests then step
 * through TBufferAverage, TDrawDown, TCurveStatistics and TRiskRewardMAR one call at a time.
 */
#include "core/Metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/BufferAverage.h"
#include "core/CurveStatistics.h"
#include "core/DrawDown.h"
#include "core/RiskReward.h"
#include "support/Dates.h"

namespace orv {
namespace {

using orvtest::D;

// Used for expected values that are infinite, which the parameterized test compares exactly.
constexpr double kInf = std::numeric_limits<double>::infinity();

double DrawDownOver(std::initializer_list<double> AValues, bool AAbsolute) {
  TDrawDown dd;
  // The first value is the starting peak. In absolute mode, 100 is the reference the loss is
  // divided by, so 120 then 90 gives (90-120)/100 = -30 %.
  if (AAbsolute)
    dd.InitAbsolute(100, *AValues.begin());
  else
    dd.InitRelative(*AValues.begin());
  for (double v : AValues) dd.Max(v);
  // Max() with no argument returns the worst drawdown seen across all the Max(v) calls.
  return dd.Max();
}

// The last average a buffer of capacity 3 reports after AValues.
double AverageAfter(std::initializer_list<double> AValues) {
  // Each Add writes into a the mean of at most the last three values: after 1, 2, 3, 4 the buffer
  // holds 2, 3, 4 and a is 3.
  TBufferAverage avg(3);
  double a = 0;
  for (double v : AValues) avg.Add(a, v);
  return a;
}

// Every expected value is worked by hand (a year is 52.2 weeks):
//   2^(52.2/104) = 2^0.50192 = 1.41421 * 2^0.00192 = 1.41610  -> 41.61 %
//   1.01^52.2 = e^(52.2 * 0.0099503) = e^0.51941 = 1.68103     -> 68.10 %
//   EAR(100, 150, 104 weeks) = 50 / (104 / 52.2) = 50 / 1.99234 -> 25.096 %
struct MetricCase {
  const char* Name;
  std::function<double()> Value;
  double Expected;
  double Tolerance;
};

// CAGR and EAR give 0, not -100 or NaN, for a ratio or value at or below 0 and for a span of zero
// weeks. MAR is clamped to ±9.99. TRiskReward's MAR returns the reward unchanged when the drawdown
// is at most 1 %, and otherwise 12/20 = 0.6. Its ratio is |risk|/|reward|: 20/12 = 1.667, and
// 20/10 = 2 for a loss.
const MetricCase kMetricCases[] = {
    {"CAGR of ratio 2 over 104 weeks", [] { return CAGR(2.0, 104.0); }, 41.610, 0.001},
    {"CAGR of ratio 1.5 over one year", [] { return CAGR(1.5, 52.2); }, 50.0, 1e-9},
    {"CAGR of a halving over one year", [] { return CAGR(0.5, 52.2); }, -50.0, 1e-9},
    {"CAGR over 0 weeks", [] { return CAGR(2.0, 0.0); }, 0, 0},
    {"CAGR of a ratio 0 is not -100", [] { return CAGR(0.0, 52.2); }, 0, 0},
    {"CAGR of a negative ratio", [] { return CAGR(-2.0, 52.2); }, 0, 0},
    {"CAGR of values over 104 weeks of dates",
     [] { return CAGR(100, 200, D("20000103"), D("20000103") + 7 * 104); }, 41.610, 0.001},
    {"CAGR counts weeks, not days: Friday to next Monday is one week",
     [] { return CAGR(100, 101, D("20000107"), D("20000110")); }, 68.103, 0.001},
    {"CAGR of dates in the same week", [] { return CAGR(100, 200, D("20000103"), D("20000107")); },
     0, 0},
    {"CAGR with an end value of 0", [] { return CAGR(100, 0, D("20000103"), D("20020103")); }, 0,
     0},
    {"CAGR with a start value of 0", [] { return CAGR(0, 100, D("20000103"), D("20020103")); }, 0,
     0},
    {"EAR(100, 150, 104)", [] { return EAR(100, 150, 104); }, 25.096, 0.001},
    {"EAR of a loss over one year", [] { return EAR(100, 80, 52.2); }, -20.0, 1e-5},
    {"EAR with an end value of 0", [] { return EAR(100, 0, 104); }, 0, 0},
    {"EAR over 0 weeks", [] { return EAR(100, 150, 0); }, 0, 0},
    {"EAR with a start value of 0", [] { return EAR(0, 150, 104); }, 0, 0},
    {"EAR of dates 104 weeks apart",
     [] { return EAR(100, 150, D("20000105"), D("20000105") + 7 * 104); }, 25.096, 0.001},
    {"MAR of reward 5 and risk 0 is limited", [] { return MAR(5, 0); }, 9.99, 0},
    {"MAR of reward -20 and risk 1 is limited", [] { return MAR(-20, 1); }, -9.99, 0},
    {"MAR of reward 6 and risk -3", [] { return MAR(6, -3); }, 2.0, 1e-6},
    {"MAR of an infinite reward", [] { return MAR(kInf, -3); }, 9.99, 0},
    {"MAR of a reward that is not a number", [] { return MAR(std::nan(""), -3); }, 0, 0},
    {"TRiskReward MAR with a drawdown under 1 %", [] { return TRiskReward(-0.5, 12, 0).MAR(); }, 12,
     0},
    {"TRiskReward MAR with a drawdown of exactly 1 %", [] { return TRiskReward(-1, 12, 0).MAR(); },
     12, 0},
    {"TRiskReward MAR with risk -20 and reward 12", [] { return TRiskReward(-20, 12, 0).MAR(); },
     0.6, 1e-12},
    {"TRiskReward ratio with risk -20 and reward 12",
     [] { return TRiskReward(-20, 12, 0).RiskRewardRatio(); }, 1.667, 0.001},
    {"TRiskReward ratio of a loss is positive",
     [] { return TRiskReward(-20, -10, 0).RiskRewardRatio(); }, 2.0, 1e-12},
    {"TRiskReward ratio with reward 0 is infinite",
     [] { return TRiskReward(-20, 0, 0).RiskRewardRatio(); }, kInf, 0},
    // 100, 120, 90, 130, 110: the trough 90 under the peak 120 is the worst.
    {"Drawdown relative",
     [] {
       // Relative: the peak 120 falling to 90 is -30/120 = -25 %, worse than the later drop from
       // 130 to 110, which is about -15.4 %.
       return DrawDownOver({100, 120, 90, 130, 110}, false);
     },
     -25.0, 1e-12},
    {"Drawdown absolute against 100",
     [] {
       // Absolute: the same fall of 30 is divided by the fixed reference 100, giving -30 %.
       return DrawDownOver({100, 120, 90, 130, 110}, true);
     },
     -30.0, 1e-12},
    {"Drawdown of a rising series",
     [] {
       return DrawDownOver({1, 2, 3}, false);
     },
     0, 0},
    {"Drawdown of a series at or below 0",
     [] {
       // A series that starts at 0 and only falls is expected to report no drawdown.
       return DrawDownOver({0, -1, -5}, false);
     },
     0, 0},
    {"Average of 1", [] { return AverageAfter({1}); }, 1, 0},
    {"Average of 1, 2",
     [] {
       return AverageAfter({1, 2});
     },
     1.5, 0},
    {"Average of 1, 2, 3 (filled)",
     [] {
       return AverageAfter({1, 2, 3});
     },
     2, 0},
    {"Average of 1, 2, 3, 4 (filled, last three)",
     [] {
       return AverageAfter({1, 2, 3, 4});
     },
     3, 0},
    {"Average of 1 .. 7 (wrapped twice)",
     [] {
       // After seven values the buffer holds only the newest three, 5, 6 and 7, whose mean is 6.
       return AverageAfter({1, 2, 3, 4, 5, 6, 7});
     },
     6, 1e-12},
};

class MetricsTable : public ::testing::TestWithParam<MetricCase> {};

TEST_P(MetricsTable, MatchesHandWorkedValue) {
  const MetricCase& c = GetParam();
  const double actual = c.Value();
  // EXPECT_NEAR would compute inf minus inf, which is NaN, and fail, so infinite expectations use
  // exact equality.
  if (std::isinf(c.Expected))
    EXPECT_EQ(actual, c.Expected) << c.Name;
  else
    EXPECT_NEAR(actual, c.Expected, c.Tolerance) << c.Name;
}

// Runs one test instance per row of kMetricCases.
INSTANTIATE_TEST_SUITE_P(EdgeCases, MetricsTable, ::testing::ValuesIn(kMetricCases));

TEST(Metrics, SignificantPowerIsOneUnitOfTheNthDigit) {
  struct Case {
    float x;
    int n;
    int power;
  } cases[] = {
      {1234.5f, 2, 2},                     // 1234.5: the 2nd digit counts hundreds
      {-1234.5f, 2, 2},                    // the sign does not matter
      {1234.5f, 0, -2},                    // n <= 0 counts as 6: 1234.50
      {1234.5f, -3, -2}, {1000.0f, 1, 3},  // an exact power of ten
      {0.0123f, 2, -3},                    // 0.0123: the 2nd digit counts thousandths
      {0.0f, 3, 0},      {std::numeric_limits<float>::infinity(), 3, 0},
  };
  // SignificantPower gives the power of ten of the nth significant digit. In 1234.5 the first
  // digit sits at 10^3, so the 2nd sits at 10^2. An n at or below 0 is read as 6, reaching 10^-2,
  // and 0 or infinity gives 0.
  for (const auto& c : cases) EXPECT_EQ(SignificantPower(c.x, c.n), c.power) << c.x << " " << c.n;
}

TEST(BufferAverage, TellsWhenFilledAndStartsOverAfterClear) {
  TBufferAverage avg(3);
  double a = 0;
  // Add returns true only once the buffer holds as many values as its capacity, and it stays true
  // while older values are replaced.
  EXPECT_FALSE(avg.Add(a, 1));
  EXPECT_FALSE(avg.Add(a, 2));
  EXPECT_TRUE(avg.Add(a, 3));
  EXPECT_TRUE(avg.Add(a, 4));
  // Clear drops the stored values and the running sum, so the next mean is 10 alone.
  avg.Clear();
  EXPECT_FALSE(avg.Add(a, 10));
  EXPECT_EQ(a, 10);       // nothing of the old values is left in the sum
  // A capacity of 0 acts as a one-value buffer, which is already full after the first Add.
  TBufferAverage one(0);  // a capacity below 1 still averages
  EXPECT_TRUE(one.Add(a, 7));
  EXPECT_EQ(a, 7);
}

TEST(DrawDown, NewPeakStartsNewTroughAndAbsoluteZeroReferenceCountsAsOne) {
  TDrawDown dd;
  dd.InitRelative(100);
  dd.Max(80);
  EXPECT_EQ(dd.Top(), 100);
  EXPECT_EQ(dd.Valley(), 80);
  // A new peak resets the valley to that peak, while Max() keeps the earlier worst drawdown,
  // (80-100)/100 = -20 %.
  dd.Max(150);
  EXPECT_EQ(dd.Top(), 150);
  EXPECT_EQ(dd.Valley(), 150);
  EXPECT_DOUBLE_EQ(dd.Max(), -20);  // the earlier trough stays the maximum
  // A reference of 0 is taken as 1: a loss of 0.5 is then -50 %.
  dd.InitAbsolute(0, 2);
  EXPECT_DOUBLE_EQ(dd.Max(1.5), -50);
}

TEST(CurveStatistics, ClearKeepsTheFiguresItsProducerSets) {
  TCurveStatistics s;
  s.BailOut = true;
  s.YTD = 1;
  s.HpTD = 2;
  s.PickingAccuracy = 3;
  s.AveragePortfolioSize = 4;
  s.StockTurnover = 5;
  s.PortfolioWinRatio = 6;
  s.RiskReward = TRiskReward(-10, 20, 77);
  s.DrawDownConstWK = -7;
  // Clear zeroes the figures checked below, but leaves HpTD, DrawDownConstWK and the risk-reward
  // week as they were.
  s.Clear();
  EXPECT_FALSE(s.BailOut);
  EXPECT_EQ(s.YTD, 0);
  EXPECT_EQ(s.PickingAccuracy, 0);
  EXPECT_EQ(s.AveragePortfolioSize, 0);
  EXPECT_EQ(s.StockTurnover, 0);
  EXPECT_EQ(s.PortfolioWinRatio, 0);
  EXPECT_EQ(s.RiskReward.Risk(), 0);
  EXPECT_EQ(s.RiskReward.Reward(), 0);
  EXPECT_EQ(s.RiskReward.Week(), 77);
  EXPECT_EQ(s.HpTD, 2);
  EXPECT_EQ(s.DrawDownConstWK, -7);
}

TEST(RiskRewardMAR, AssignTakesRiskRewardAndMAR) {
  TRiskRewardMAR r;
  // Assign copies risk and reward and derives the MAR, 12/20 = 0.6, which is stored as a float.
  r.Assign(TRiskReward(-20, 12, 3));
  EXPECT_FLOAT_EQ(r.Risk, -20);
  EXPECT_FLOAT_EQ(r.Reward, 12);
  EXPECT_FLOAT_EQ(r.MAR, 0.6f);
  r.Clear();
  EXPECT_EQ(r.Risk, 0);
  EXPECT_EQ(r.Reward, 0);
  EXPECT_EQ(r.MAR, 0);
}

}  // namespace
}  // namespace orv
