// The statistics of the compounded curves no wallet simulates, worked by hand.
#include "analysis/CustomPerformance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

using namespace orv;

namespace {

// Week 2037 starts on Monday 1 January 2001; week 2036's Friday is 29 Dec 2000.
constexpr int kNewYear = 2037;

// One point per week from AFirstWeek, dated on the Friday.
TPointSeries Weekly(int AFirstWeek, std::initializer_list<double> AValues) {
  TPointSeries s;
  int w = AFirstWeek;
  for (double v : AValues) s.Add(TTradeDate::Date(static_cast<std::uint16_t>(w++), 5).Days, v);
  return s;
}

double Cagr(double ARatio, double AWeeks) { return (std::pow(ARatio, 52.2 / AWeeks) - 1) * 100; }

TEST(CustomPerformanceTest, YearToDate) {
  struct Case {
    const char* Name;
    TPointSeries Series;
    bool ProfitOnly;
    float Expected;
  };
  const Case cases[] = {
      // Back from 4.5 (2001) the last 2000 point is 2.0.
      {"percent", Weekly(kNewYear - 2, {1, 2, 3, 4.5}), false, 125},
      {"profit", Weekly(kNewYear - 2, {1, 2, 3, 4.5}), true, 2.5},
      // No earlier year: from the first point.
      {"one year", Weekly(kNewYear, {2, 3, 2.5}), false, 25},
      {"two points", Weekly(kNewYear - 1, {1, 2}), false, 0},
      {"last zero", Weekly(kNewYear - 2, {1, 2, 0}), false, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TCustomPerformance::CalculateYTD(&c.Series, c.ProfitOnly), c.Expected, 1e-4)
        << c.Name;
  EXPECT_EQ(TCustomPerformance::CalculateYTD(nullptr, false), 0);
}

TEST(CustomPerformanceTest, CompoundStatisticsSampledEveryHoldingPeriod) {
  // Sampled every 2 weeks: 1, 0.9, 1.32. Two steps, one win (1.32 > 0.9);
  // drawdown -10 %; growth from 1 to 1.32 over the 4 weeks to the last sample.
  const TPointSeries s = Weekly(kNewYear, {1, 1.2, 0.9, 1.1, 1.32});
  TCurveStatistics st;
  TCustomPerformance::CalculateCompoundStatistics(st, s, 2);
  EXPECT_NEAR(st.RiskReward.Risk(), -10, 1e-9);
  EXPECT_NEAR(st.RiskReward.Reward(), Cagr(1.32, 4), 1e-6);
  EXPECT_FLOAT_EQ(st.PortfolioWinRatio, 50);
  EXPECT_NEAR(st.YTD, 32, 1e-4);  // all in 2001: from the first point

  // Every week: 1, 1.2, 0.9, 1.1, 1.32: wins 3 of 4, drawdown 1.2 -> 0.9 = -25 %.
  TCustomPerformance::CalculateCompoundStatistics(st, s, 1);
  EXPECT_NEAR(st.RiskReward.Risk(), -25, 1e-9);
  EXPECT_FLOAT_EQ(st.PortfolioWinRatio, 75);

  // Sampling at 0 and 3 leaves the last point out: growth to 1.1 over 3 weeks.
  TCustomPerformance::CalculateCompoundStatistics(st, s, 3);
  EXPECT_NEAR(st.RiskReward.Reward(), Cagr(1.1, 3), 1e-6);
  EXPECT_FLOAT_EQ(st.PortfolioWinRatio, 100);
}

TEST(CustomPerformanceTest, HoldAndDegenerateCurves) {
  struct Case {
    const char* Name;
    TPointSeries Series;
    int HP;
    double Reward;
    float WinRatio;
  };
  const Case cases[] = {
      // Not shorter than the series: one step from first to last, no risk.
      {"hold up", Weekly(kNewYear, {1, 0.5, 1.5}), 32767, Cagr(1.5, 2), 100},
      {"hold down", Weekly(kNewYear, {1, 1.5, 0.8}), 2, Cagr(0.8, 2), 0},
      // A last value of 0 keeps everything at 0.
      {"ends at zero", Weekly(kNewYear, {1, 1.5, 0}), 1, 0, 0},
      {"empty", TPointSeries(), 1, 0, 0},
  };
  for (const Case& c : cases) {
    TCurveStatistics st;
    st.RiskReward = TRiskReward(-5, 5, 0);
    st.PortfolioWinRatio = 33;
    TCustomPerformance::CalculateCompoundStatistics(st, c.Series, c.HP);
    EXPECT_EQ(st.RiskReward.Risk(), 0) << c.Name;
    EXPECT_NEAR(st.RiskReward.Reward(), c.Reward, 1e-6) << c.Name;
    EXPECT_FLOAT_EQ(st.PortfolioWinRatio, c.WinRatio) << c.Name;
  }
}

TEST(CustomPerformanceTest, SeriesListHasCurvesZeroToTwelveWithTheirTitlesAndColours) {
  TLineSeriesList list;
  list.Create();
  ASSERT_EQ(list.Count(), 13);
  int index = -1;
  ASSERT_TRUE(list.Find(index, tcConstMondayStockPW));
  EXPECT_EQ(index, 8);
  EXPECT_FALSE(list.Find(index, tcConstFridayCashEW));
  EXPECT_EQ(list.Series(tcCompRandom500)->Title, "Random# (F)");
  EXPECT_EQ(list.Series(tcCompSP500)->Colour, 0xFF800080u);
  EXPECT_FALSE(list.Series(tcCompFridayEW)->Active);
}

}  // namespace
