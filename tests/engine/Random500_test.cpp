// Random picks over small in-memory quotes: scripted draws worked by hand,
// and seeded draws replayed from the generator the class documents.
#include "engine/Random500.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "QuotesTestDb.h"
#include "engine/Quotes.h"
#include "marketdata/CalendarFixture.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabaseFixture.h"

using namespace orv;
using orvtest::Stock;
using orvtest::TStockWeeks;

namespace {

// Draws symbols from a script (memory index 0 once it runs out) and records
// the range of every draw.
class TScriptedRandom500 : public TRandom500 {
 public:
  using TRandom500::TRandom500;
  std::deque<int> Script;
  std::vector<int> Ranges;

 protected:
  int Draw(int ACount) override {
    Ranges.push_back(ACount);
    if (Script.empty()) return 0;
    const int id = Script.front();
    Script.pop_front();
    return id;
  }
};

class Random500Test : public orvtest::PMDatabaseTest {
 protected:
  TQuotesManager FQuotes{nullptr};
  TSnP500 FIndex;

  // Writes and loads the stocks over weeks 0 .. AWeeks - 1; the calendar has
  // every weekday of those weeks except the weeks in ANoTrading.
  void Load(const std::vector<TStockWeeks>& AStocks, int AWeeks, std::vector<int> ANoTrading = {}) {
    orvtest::WriteQuotes(Db(), AStocks, AWeeks);
    FQuotes.Initialize(&Db());
    ASSERT_TRUE(FQuotes.Load()) << FQuotes.LoadError();
    std::vector<TTradeDate> days;
    for (int w = 0; w < AWeeks; ++w) {
      if (std::find(ANoTrading.begin(), ANoTrading.end(), w) != ANoTrading.end()) continue;
      for (int d = 1; d <= 5; ++d)
        days.push_back(
            TTradeDate::Date(static_cast<std::uint16_t>(w), static_cast<std::uint8_t>(d)));
    }
    FIndex.Assign(orvtest::CalendarOf(days));
  }
  int Id(const std::string& ASymbol) {
    const int id = FQuotes.GetSymbolID(ASymbol);
    EXPECT_GE(id, 0) << ASymbol;
    return id;
  }
  static double Friday(int AWeek) {
    return TTradeDate::Date(static_cast<std::uint16_t>(AWeek), 5).Days;
  }
};

// AAA gains 10 % a week, BBB moves 20 -> 18 -> 18 -> 27 -> 27; CCC's Friday
// price is 0.24 (under 0.25) and DDD hardly trades (ADTL 0.5): both are never kept.
std::vector<TStockWeeks> FourStocks() {
  TStockWeeks d = Stock("DDD", 0, {50, 50, 50, 50, 50});
  for (TShareWeekData& w : d.Weeks) w.ADTL = 0.5;
  return {Stock("AAA", 0, {10, 11, 12.1, 13.31, 14.641}), Stock("BBB", 0, {20, 18, 18, 27, 27}),
          Stock("CCC", 0, {0.2, 0.2, 0.2, 0.2, 0.2}), d};
}

void ExpectPoints(const TPointSeries& ASeries, const std::vector<TSeriesPoint>& AExpected) {
  ASSERT_EQ(ASeries.Count(), static_cast<int>(AExpected.size()));
  for (int i = 0; i < ASeries.Count(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_DOUBLE_EQ(ASeries[i].X, AExpected[i].X);
    EXPECT_NEAR(ASeries[i].Y, AExpected[i].Y, 1e-5);
  }
}

TEST_F(Random500Test, ScriptedDrawsGiveTheHandWorkedCurves) {
  Load(FourStocks(), 5);
  const int a = Id("AAA"), b = Id("BBB"), c = Id("CCC"), d = Id("DDD");
  TScriptedRandom500 r(FQuotes, FIndex, 0, 4, 2, 1, 7);
  // Week 0: AAA, BBB. Week 1: AAA twice. Week 2: BBB and CCC (left out).
  // Week 3: DDD and CCC, both left out. Week 4: anything.
  r.Script = {a, b, a, a, b, c, d, c};
  TPointSeries vol, comp;
  ASSERT_TRUE(r.Volatility(&vol, &comp, false));
  // Week 1 returns +0.1 and -0.1: spread 10, mean ratio 1. Week 2: AAA twice
  // at +10 %: spread 0, value 1.1. Week 3: BBB alone, 18 -> 27: spread 0,
  // value 1.65. Week 4: nothing held, the value stays and no spread is given.
  ExpectPoints(
      comp,
      {{Friday(0), 1}, {Friday(1), 1}, {Friday(2), 1.1}, {Friday(3), 1.65}, {Friday(4), 1.65}});
  ExpectPoints(vol, {{Friday(1), 10}, {Friday(2), 0}, {Friday(3), 0}});
  // Two draws a week over all four stocks held in memory, five weeks.
  EXPECT_EQ(r.Ranges, std::vector<int>(10, 4));
}

TEST_F(Random500Test, MorePicksThanStocksDrawEachWeekOnlyAsManyAsThereAre) {
  Load(FourStocks(), 5);
  TScriptedRandom500 r(FQuotes, FIndex, 0, 2, 500, 1, 7);
  TPointSeries comp;
  EXPECT_TRUE(r.Volatility(nullptr, &comp, false));
  EXPECT_EQ(r.Ranges, std::vector<int>(12, 4));
  EXPECT_EQ(comp.Count(), 3);
}

TEST_F(Random500Test, MissingPriceWeekWithoutTradingAndSmoothing) {
  // BBB has no Friday price in week 2; the calendar has no trading day in week 3.
  std::vector<TStockWeeks> stocks = {Stock("AAA", 0, {10, 11, 12.1, 13.31, 14.641, 16.1051}),
                                     Stock("BBB", 0, {20, 18, 99, 27, 27, 27})};
  stocks[1].Weeks[2].WeekStatus = wfNoLastDay;
  Load(stocks, 6, {3});
  const int a = Id("AAA"), b = Id("BBB");
  TScriptedRandom500 r(FQuotes, FIndex, 0, 5, 2, 3, 7);
  // Week 0: AAA, BBB. Week 1: AAA, BBB. Week 2: BBB is not kept (no price),
  // AAA once. Week 3 draws nothing. Week 4: AAA, BBB.
  r.Script = {a, b, a, b, a, b, a, b};
  TPointSeries vol, comp, years;
  ASSERT_TRUE(r.Volatility(&vol, &comp, false));
  // Week 1: +0.1 / -0.1, spread 10, mean 1. Week 2: AAA +0.1, BBB missing
  // (return 0, ratio 1): spread 5, value 1.05. Week 3: no trading day, no
  // point. Week 4: AAA 12.1 -> 14.641 (+0.21), value 1.05 x 1.21 = 1.2705,
  // one stock: spread 0. Week 5: AAA +0.1, BBB 0: spread 5, value x 1.05.
  ExpectPoints(comp, {{Friday(0), 1},
                      {Friday(1), 1},
                      {Friday(2), 1.05},
                      {Friday(4), 1.2705},
                      {Friday(5), 1.334025}});
  // Spreads 10, 5, 0, 5 smoothed over three values: (10+5+0)/3 on week 2's
  // date, (5+0+5)/3 on week 4's.
  ExpectPoints(vol, {{Friday(2), 5}, {Friday(4), 10.0 / 3}});

  TScriptedRandom500 again(FQuotes, FIndex, 0, 5, 2, 3, 7);
  again.Script = {a, b, a, b, a, b, a, b};
  ASSERT_TRUE(again.Volatility(&years, nullptr, true));
  ExpectPoints(years, {{TTradeDate(static_cast<int>(Friday(2))).Year(), 5},
                       {TTradeDate(static_cast<int>(Friday(4))).Year(), 10.0 / 3}});
}

TEST_F(Random500Test, NoStocksInMemoryGiveAFlatCurveAndNoSpread) {
  Load({Stock("AAA", 3, {10, 11})}, 5);  // nothing held before week 3
  TRandom500 r(FQuotes, FIndex, 0, 2, 10, 1, 1);
  TPointSeries vol, comp;
  vol.Add(1, 1);  // cleared first
  EXPECT_FALSE(r.Volatility(&vol, &comp, false));
  EXPECT_EQ(vol.Count(), 0);
  ExpectPoints(comp, {{Friday(0), 1}, {Friday(1), 1}, {Friday(2), 1}});
}

// One pick a week among four stocks with fixed weekly ratios: the value is the
// product of the ratios of the stocks the documented generator draws.
TEST_F(Random500Test, SeededRunsRepeatAndFollowTheGenerator) {
  Load({Stock("AAA", 0, {10, 11, 12.1, 13.31, 14.641, 16.1051, 17.71561}),
        Stock("BBB", 0, {10, 9, 8.1, 7.29, 6.561, 5.9049, 5.31441}),
        Stock("CCC", 0, {10, 15, 22.5, 33.75, 50.625, 75.9375, 113.90625}),
        Stock("DDD", 0, {10, 10, 10, 10, 10, 10, 10})},
       7);
  const std::map<int, double> ratio = {
      {Id("AAA"), 1.1}, {Id("BBB"), 0.9}, {Id("CCC"), 1.5}, {Id("DDD"), 1.0}};
  const std::uint32_t seed = 20261213;
  std::mt19937 replay(seed);
  std::vector<double> expected = {1};
  for (int w = 1; w <= 6; ++w)
    expected.push_back(expected.back() * ratio.at(static_cast<int>(replay() % 4)));

  TRandom500 first(FQuotes, FIndex, 0, 6, 1, 1, seed);
  TRandom500 second(FQuotes, FIndex, 0, 6, 1, 1, seed);
  EXPECT_EQ(first.Seed(), seed);
  TPointSeries c1, c2, v1;
  ASSERT_TRUE(first.Volatility(&v1, &c1, false));
  ASSERT_TRUE(second.Volatility(nullptr, &c2, false));
  ASSERT_EQ(c1.Count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(c1[i].Y, expected[static_cast<std::size_t>(i)], 1e-9) << "week " << i;
    EXPECT_EQ(c1[i].Y, c2[i].Y);
  }
  // One stock a week: every spread is 0.
  ASSERT_EQ(v1.Count(), 6);
  for (const TSeriesPoint& p : v1.Points()) EXPECT_EQ(p.Y, 0);
}

}  // namespace
