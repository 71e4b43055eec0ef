// The standard figures of a weekly value series: a short series worked by
// hand, a fixed longer series against reference figures, the series that
// leave figures undefined, and the benchmark pairing by week.
#include "analysis/StandardFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace orv;

namespace {

TTradeDate Day(const std::string& AYyyymmdd) {
  TTradeDate d;
  EXPECT_TRUE(TTradeDate::YahooToDate(d, AYyyymmdd)) << AYyyymmdd;
  return d;
}

// One value a week on the Fridays from AFirst.
std::vector<TWeeklyValue> Weekly(const std::string& AFirst, const std::vector<double>& AValues) {
  std::vector<TWeeklyValue> s;
  TTradeDate d = Day(AFirst);
  for (double v : AValues) {
    s.push_back({d.Week(), d, v});
    d += 7;
  }
  return s;
}

// 20 Dec 2019 .. 17 Jan 2020: returns +10 %, -10 %, 0, +1/3; the benchmark
// moves by exactly half of each.
const std::vector<double> kHand = {100, 110, 99, 99, 132};
const std::vector<double> kHandBench = {100, 105, 99.75, 99.75, 116.375};

TEST(StandardFigures, ShortSeriesWorkedByHand) {
  const TStandardFigures f =
      StandardFigures(Weekly("20191220", kHand), Weekly("20191220", kHandBench), 0.0);
  EXPECT_EQ(f.Returns, 4);
  // 1.32 over 28 days.
  EXPECT_NEAR(f.CAGR, (std::pow(1.32, 365.25 / 28) - 1) * 100, 1e-9);
  // Mean 1/12; deviations 1/60, -11/60, -1/12, 1/4: sample variance 0.10333/3.
  const double sd = std::sqrt((1.0 / 3600 + 121.0 / 3600 + 1.0 / 144 + 1.0 / 16) / 3);
  EXPECT_NEAR(f.Volatility, sd * std::sqrt(52.0) * 100, 1e-9);
  EXPECT_NEAR(f.Volatility, 133.8324, 1e-4);
  EXPECT_NEAR(f.Sharpe, (1.0 / 12) / sd * std::sqrt(52.0), 1e-9);
  // One losing week of -10 % in four: downside deviation sqrt(0.01 / 4) = 0.05.
  EXPECT_NEAR(f.Sortino, (1.0 / 12) / 0.05 * std::sqrt(52.0), 1e-9);
  // 110 -> 99, back above 110 on 17 Jan; two weeks below the peak.
  EXPECT_NEAR(f.MaxDrawdown, -10, 1e-9);
  EXPECT_EQ(f.Peak, Day("20191227"));
  EXPECT_EQ(f.Trough, Day("20200103"));
  EXPECT_EQ(f.Recovered, Day("20200117"));
  EXPECT_EQ(f.UnderwaterWeeks, 2);
  EXPECT_NEAR(f.Calmar, f.CAGR / 10, 1e-9);
  EXPECT_DOUBLE_EQ(f.PositiveWeeks, 50);
  // 2019: 100 -> 110; 2020: 110 -> 132.
  ASSERT_EQ(f.Years.size(), 2u);
  EXPECT_EQ(f.Years[0].Year, 2019);
  EXPECT_NEAR(f.Years[0].Return, 10, 1e-9);
  EXPECT_EQ(f.Years[1].Year, 2020);
  EXPECT_NEAR(f.Years[1].Return, 20, 1e-9);
  EXPECT_EQ(f.BestYear.Year, 2020);
  EXPECT_EQ(f.WorstYear.Year, 2019);
  EXPECT_NEAR(f.Beta, 2, 1e-9);
  EXPECT_NEAR(f.Correlation, 1, 1e-9);

  EXPECT_EQ(StandardLine(0, f),
            "standard curve=0 cagr=3639.76 vol=133.83 sharpe=3.24 sortino=12.02 maxdd=-10.00 "
            "peak=20191227 trough=20200103 recovered=20200117 underwater_weeks=2 calmar=363.98 "
            "best_year=2020:20.00 worst_year=2019:10.00 positive_weeks=50.00 beta=2.00 "
            "correlation=1.00");
}

TEST(StandardFigures, RiskFreeRateIsTakenWeeklyFromTheAnnualRate) {
  const auto curve = Weekly("20191220", kHand);
  const TStandardFigures zero = StandardFigures(curve, {}, 0.0);
  const TStandardFigures rated = StandardFigures(curve, {}, 0.04);
  const double sd = zero.Volatility / 100 / std::sqrt(52.0);
  const double weekly = std::pow(1.04, 1.0 / 52) - 1;
  EXPECT_NEAR(rated.Sharpe, zero.Sharpe - weekly / sd * std::sqrt(52.0), 1e-9);
  // Sortino's target is 0, whatever the rate.
  EXPECT_DOUBLE_EQ(rated.Sortino, zero.Sortino);
}

// 60 Fridays from 4 Jan 2019, weekly returns 3.5 % sin(0.9 i) + 2 % cos(2.3 i)
// + 0.3 %, the benchmark 2 % sin(0.9 i + 0.4) + 0.2 %, risk-free rate 2.66 %.
// The expected numbers were computed outside the program by an independent
// script (Python's statistics module) with the conventions of the common
// open-source metrics libraries: sample standard deviations, 52 weeks a year,
// the downside deviation over all weeks, the Sharpe ratio on the weekly
// excess return.
TEST(StandardFigures, FixedSeriesMatchesReferenceFigures) {
  std::vector<double> curve = {100}, bench = {1000};
  for (int i = 1; i < 60; ++i) {
    curve.push_back(curve.back() *
                    (1 + 0.035 * std::sin(0.9 * i) + 0.02 * std::cos(2.3 * i) + 0.003));
    bench.push_back(bench.back() * (1 + 0.02 * std::sin(0.9 * i + 0.4) + 0.002));
  }
  const TStandardFigures f =
      StandardFigures(Weekly("20190104", curve), Weekly("20190104", bench), 0.0266);
  EXPECT_NEAR(f.CAGR, 20.21688023888879, 1e-8);
  EXPECT_NEAR(f.Volatility, 20.656992039795494, 1e-8);
  EXPECT_NEAR(f.Sharpe, 0.8639895965566826, 1e-9);
  EXPECT_NEAR(f.Sortino, 1.59742747887117, 1e-9);
  EXPECT_NEAR(f.MaxDrawdown, -8.32139434007284, 1e-9);
  EXPECT_EQ(f.Peak, Day("20190125"));
  EXPECT_EQ(f.Trough, Day("20190222"));
  EXPECT_EQ(f.Recovered, Day("20190322"));
  EXPECT_EQ(f.UnderwaterWeeks, 7);
  EXPECT_NEAR(f.Calmar, 2.4295063318333048, 1e-9);
  EXPECT_NEAR(f.PositiveWeeks, 50.847457627118644, 1e-9);
  ASSERT_EQ(f.Years.size(), 2u);
  EXPECT_NEAR(f.Years[0].Return, 19.544520429367097, 1e-8);
  EXPECT_NEAR(f.Years[1].Return, 3.01248238327374, 1e-8);
  EXPECT_NEAR(f.Beta, 1.6104067444527543, 1e-9);
  EXPECT_NEAR(f.Correlation, 0.8016216694802087, 1e-9);
}

TEST(StandardFigures, FlatSeriesHasNoRatios) {
  const TStandardFigures f =
      StandardFigures(Weekly("20200103", {50, 50, 50, 50}), Weekly("20200103", kHandBench), 0.0266);
  EXPECT_DOUBLE_EQ(f.CAGR, 0);
  EXPECT_DOUBLE_EQ(f.Volatility, 0);
  EXPECT_TRUE(std::isnan(f.Sharpe));
  EXPECT_TRUE(std::isnan(f.Sortino));
  EXPECT_DOUBLE_EQ(f.MaxDrawdown, 0);
  EXPECT_TRUE(std::isnan(f.Calmar));
  EXPECT_EQ(f.UnderwaterWeeks, 0);
  EXPECT_DOUBLE_EQ(f.PositiveWeeks, 0);
  // It does not move with the benchmark, and has no correlation at all.
  EXPECT_DOUBLE_EQ(f.Beta, 0);
  EXPECT_TRUE(std::isnan(f.Correlation));
  EXPECT_EQ(StandardLine(1, f),
            "standard curve=1 cagr=0.00 vol=0.00 sharpe=- sortino=- maxdd=0.00 peak=- trough=- "
            "recovered=- underwater_weeks=0 calmar=- best_year=2020:0.00 worst_year=2020:0.00 "
            "positive_weeks=0.00 beta=0.00 correlation=-");
}

TEST(StandardFigures, DrawdownThatNeverRecovers) {
  // Peak 120 on 10 Jan, 90 a week later, still below at the end.
  const TStandardFigures f = StandardFigures(Weekly("20200103", {100, 120, 90, 100, 110}), {}, 0);
  EXPECT_NEAR(f.MaxDrawdown, -25, 1e-9);
  EXPECT_EQ(f.Peak, Day("20200110"));
  EXPECT_EQ(f.Trough, Day("20200117"));
  EXPECT_FALSE(f.Recovered.IsValid());
  EXPECT_EQ(f.UnderwaterWeeks, 3);
  const std::string line = StandardLine(5, f);
  EXPECT_NE(line.find(" peak=20200110 trough=20200117 recovered=- underwater_weeks=3 "),
            std::string::npos)
      << line;
  EXPECT_NE(line.find(" beta=- correlation=-"), std::string::npos) << line;
}

TEST(StandardFigures, LongestTimeUnderWaterNeedNotBeTheDeepest) {
  // A shallow two-month dip outlasts the deep one-week fall.
  const TStandardFigures f =
      StandardFigures(Weekly("20200103", {100, 60, 100, 99, 98, 99, 98, 99, 101}), {}, 0);
  EXPECT_NEAR(f.MaxDrawdown, -40, 1e-9);
  EXPECT_EQ(f.Recovered, Day("20200117"));
  EXPECT_EQ(f.UnderwaterWeeks, 5);
}

TEST(StandardFigures, OneWeekOfDataDefinesNoReturn) {
  for (const auto& curve : {Weekly("20200103", {100}), std::vector<TWeeklyValue>{}}) {
    const TStandardFigures f = StandardFigures(curve, Weekly("20200103", kHandBench), 0.0266);
    EXPECT_EQ(f.Returns, 0);
    EXPECT_TRUE(std::isnan(f.CAGR));
    EXPECT_TRUE(std::isnan(f.Volatility));
    EXPECT_TRUE(std::isnan(f.Beta));
    EXPECT_TRUE(f.Years.empty());
    const std::string line = StandardLine(0, f);
    EXPECT_NE(line.find(" cagr=- vol=- sharpe=- sortino=- "), std::string::npos) << line;
    EXPECT_NE(line.find(" best_year=- worst_year=- positive_weeks=- beta=- correlation=-"),
              std::string::npos)
        << line;
  }
  // Two points: one return, a CAGR, but no sample standard deviation.
  const TStandardFigures two = StandardFigures(Weekly("20200103", {100, 101}), {}, 0);
  EXPECT_EQ(two.Returns, 1);
  EXPECT_FALSE(std::isnan(two.CAGR));
  EXPECT_TRUE(std::isnan(two.Volatility));
  EXPECT_TRUE(std::isnan(two.Sharpe));
}

TEST(StandardFigures, BenchmarkIsPairedByWeek) {
  const auto curve = Weekly("20191220", kHand);
  const auto exact = Weekly("20191220", kHandBench);
  // Longer on both sides: the extra weeks pair with nothing.
  auto longer = Weekly("20191213", {90});
  longer.insert(longer.end(), exact.begin(), exact.end());
  longer.push_back({exact.back().Week + 1, exact.back().Date + 7, 200});
  // Shorter: the first week missing, so the curve's first return is left out
  // (curve +/-10 %, 0, +1/3 against -5 %, 0, +1/6: still twice the benchmark).
  const std::vector<TWeeklyValue> shorter(exact.begin() + 1, exact.end());
  // A curve dated on Mondays pairs with the Friday benchmark by its week.
  std::vector<TWeeklyValue> monday = curve;
  for (TWeeklyValue& p : monday) p.Date += 3;
  struct TCase {
    const char* Name;
    std::vector<TWeeklyValue> Curve, Bench;
  } cases[] = {{"longer", curve, longer}, {"shorter", curve, shorter}, {"by week", monday, exact}};
  for (const TCase& c : cases) {
    const TStandardFigures f = StandardFigures(c.Curve, c.Bench, 0);
    EXPECT_NEAR(f.Beta, 2, 1e-9) << c.Name;
    EXPECT_NEAR(f.Correlation, 1, 1e-9) << c.Name;
  }
  // Two common weeks give one pair of returns: too few.
  const std::vector<TWeeklyValue> two(exact.begin(), exact.begin() + 2);
  EXPECT_TRUE(std::isnan(StandardFigures(curve, two, 0).Beta));
}

TEST(StandardFigures, ValuesBelowZeroHaveNoReturns) {
  // A constant-investment curve can lose more than its capital.
  const TStandardFigures f = StandardFigures(Weekly("20200103", {100, 40, -20, 10}), {}, 0);
  EXPECT_NEAR(f.MaxDrawdown, -120, 1e-9);
  EXPECT_EQ(f.Returns, 0);
  EXPECT_TRUE(std::isnan(f.Volatility));
  EXPECT_TRUE(std::isnan(f.PositiveWeeks));
  EXPECT_TRUE(f.Years.empty());
  EXPECT_FALSE(std::isnan(f.CAGR));  // 100 -> 10
}

}  // namespace
