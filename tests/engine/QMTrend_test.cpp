// The least-squares trend of adjusted Friday prices, by hand and against a
// direct fit.
#include "engine/QMTrend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "QuotesTestDb.h"
#include "engine/Quotes.h"
#include "store/PMDatabaseFixture.h"

using namespace orv;
using orvtest::Stock;

namespace {

// Writes one stock per price list into the test database as S0, S1 and so on, then loads it into
// FQuotes; Id maps a list index back to that stock's symbol ID.
class QMTrendTest : public orvtest::PMDatabaseTest {
 protected:
  // Loads one stock per price list, each from week 0, over AWeeks weeks.
  void Load(const std::vector<std::vector<double>>& APrices, int AWeeks) {
    std::vector<orvtest::TStockWeeks> stocks;
    for (std::size_t i = 0; i < APrices.size(); ++i)
      stocks.push_back(Stock("S" + std::to_string(i), 0, APrices[i]));
    orvtest::WriteQuotes(Db(), stocks, AWeeks);
    FQuotes.Initialize(&Db());
    ASSERT_TRUE(FQuotes.Load()) << FQuotes.LoadError();
  }
  int Id(int AStock) { return FQuotes.GetSymbolID("S" + std::to_string(AStock)); }

  TQuotesManager FQuotes;
};

// 100 * (fitted(n) - fitted(0)) / fitted(0) of the ordinary least-squares
// line through (k, y_k), k = 0 .. n, computed the textbook way.
double DirectTrend(const std::vector<double>& AY) {
  const double n = static_cast<double>(AY.size());
  double mx = 0, my = 0;
  for (std::size_t k = 0; k < AY.size(); ++k) {
    // Each term is divided by n as it is added, so the sums are the means.
    mx += static_cast<double>(k) / n;
    my += AY[k] / n;
  }
  double sxy = 0, sxx = 0;
  for (std::size_t k = 0; k < AY.size(); ++k) {
    sxy += (static_cast<double>(k) - mx) * (AY[k] - my);
    sxx += (static_cast<double>(k) - mx) * (static_cast<double>(k) - mx);
  }
  const double slope = sxy / sxx;
  const double f0 = my - slope * mx;
  const double fn = f0 + slope * (n - 1);
  return 100 * (fn - f0) / f0;
}

}  // namespace

TEST_F(QMTrendTest, WorkedCases) {
  // S0: 10, 11; S1: constant; S2: 10, 12, 11 (fit 10.5 + 0.5 k: 1 / 10.5 over the window).
  Load({{10, 11, 11, 11}, {7, 7, 7, 7}, {10, 12, 11, 11}}, 4);
  struct {
    const char* Name;
    int Period, Stock, Week;
    double Trend;
  } cases[] = {
      {"period 0 counts as 1: 10 -> 11", 0, 0, 1, 10},
      {"negative period counts as 1", -3, 0, 1, 10},
      {"period 1: 10 -> 11", 1, 0, 1, 10},
      {"flat", 1, 0, 3, 0},
      {"constant price", 3, 1, 3, 0},
      {"three points", 2, 2, 2, 100 * 1.0 / 10.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TQMTrend trend(&FQuotes);
    trend.Initialize(c.Period);
    // A period of zero or less is stored as 1.
    EXPECT_EQ(trend.Period(), c.Period <= 0 ? 1 : c.Period);
    // Starts at -1 so that a Get leaving t unset fails the zero-trend cases.
    double t = -1;
    ASSERT_TRUE(trend.Get(t, Id(c.Stock), c.Week));
    EXPECT_NEAR(t, c.Trend, 1e-12);
  }
}

TEST_F(QMTrendTest, MatchesADirectFitOnRandomPrices) {
  std::mt19937_64 rng(20261213);
  // The log of each weekly step is normal with mean 0.001 and deviation 0.04, so a typical week
  // moves by about 4 percent.
  std::lognormal_distribution<double> step(0.001, 0.04);
  std::vector<std::vector<double>> prices(3);
  for (auto& p : prices) {
    double v = 5 + 100 * std::uniform_real_distribution<double>(0, 1)(rng);
    for (int w = 0; w < 120; ++w) p.push_back(v *= step(rng));
  }
  Load(prices, 120);
  for (int period : {1, 2, 4, 13, 26, 52, 104}) {
    TQMTrend trend(&FQuotes);
    trend.Initialize(period);
    for (int s = 0; s < 3; ++s)
      for (int week = period; week < 120; week += 7) {
        // The window covers weeks week - period through week, which is period + 1 prices.
        const std::vector<double> window(prices[s].begin() + (week - period),
                                         prices[s].begin() + week + 1);
        double t = 0;
        ASSERT_TRUE(trend.Get(t, Id(s), week));
        // A relative tolerance, since trends on random walks can be large.
        EXPECT_NEAR(t, DirectTrend(window), 1e-9 * (1 + std::abs(t)))
            << "period " << period << " stock " << s << " week " << week;
      }
  }
}

TEST_F(QMTrendTest, NoTrendWithoutAValidFirstWeekOrOutsideTheRows) {
  std::vector<orvtest::TStockWeeks> stocks{Stock("S0", 0, {10, 11, 12, 13, 14, 15}),
                                           Stock("S1", 2, {20, 21, 22, 23})};
  // Marks weeks 1 and 3 of S0 as lacking a last day, which makes them invalid as a window start.
  stocks[0].Weeks[1].WeekStatus = wfNoLastDay;
  stocks[0].Weeks[3].WeekStatus = wfNoLastDay;
  orvtest::WriteQuotes(Db(), stocks, 6);
  FQuotes.Initialize(&Db());
  ASSERT_TRUE(FQuotes.Load()) << FQuotes.LoadError();
  const int s0 = Id(0), s1 = Id(1);
  TQMTrend trend(&FQuotes);
  trend.Initialize(2);
  double t = 0;
  EXPECT_FALSE(trend.Get(t, s0, 3));  // first week (1) invalid
  EXPECT_TRUE(trend.Get(t, s0, 2));   // only the first week is checked: week 1 counts
  EXPECT_FALSE(trend.Get(t, s0, 1));  // window starts before week 0
  EXPECT_FALSE(trend.Get(t, s0, 6));  // window ends past the last week
  EXPECT_FALSE(trend.Get(t, s1, 3));  // S1 not listed in week 1
  EXPECT_TRUE(trend.Get(t, s1, 4));
  EXPECT_FALSE(trend.Get(t, 2, 4));  // no such stock
  EXPECT_FALSE(trend.Get(t, -1, 4));
}

TEST_F(QMTrendTest, ReadsTheProgramsQuotesManagerByDefault) {
  Load({{10, 11}}, 2);
  // Without a manager passed in, the trend reads TQuotesManager::Instance() when Get is called.
  TQMTrend trend;
  trend.Initialize(1);
  double t = 0;
  // No global instance is set yet, so the first Get must fail.
  ASSERT_EQ(TQuotesManager::Instance(), nullptr);
  EXPECT_FALSE(trend.Get(t, 0, 1));
  TQuotesManager::SetInstance(&FQuotes);
  EXPECT_TRUE(trend.Get(t, 0, 1));
  EXPECT_NEAR(t, 10, 1e-12);
  // Clears the global instance so later tests start without one.
  TQuotesManager::SetInstance(nullptr);
}
