/*
 * Checks how ranking weights turn a portfolio size, trade direction and weighting scheme into
 * per-slot ratios. It also checks how TRankNumbers turns those ratios, an investment and the
 * stocks' quotes into share numbers and amounts. Price-based and optimized ratios stay 0 until
 * Update is given a stock list, an investment and a week. The quote tables behind a test list are
 * owned by the test and must outlive the list that points into them.
 */
#include "engine/Ranking.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orv {
namespace {

// The short-to-long ratio defaults to 0.35, the factor the long-short equal-weight case puts on
// its short slots.
TRankingParam Param(TTrade ATrade, TWeighting AWeighting, int APFSize, float AShortLong = 0.35f) {
  TRankingParam p;
  p.PFSize = APFSize;
  p.Trade = ATrade;
  p.Weighting = AWeighting;
  p.ShortLongRatio = AShortLong;
  return p;
}

std::vector<float> Ratios(const TRankRatios& R) {
  std::vector<float> out;
  for (int k = 0; k < R.PFSize(); ++k) out.push_back(R.GetRatio(k));
  return out;
}

void ExpectRatios(const TRankRatios& R, const std::vector<float>& AExpected, const char* AName) {
  const std::vector<float> got = Ratios(R);
  ASSERT_EQ(got.size(), AExpected.size()) << AName;
  for (std::size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], AExpected[k], 1e-6) << AName << " slot " << k;
}

// The Friday (and optionally Monday) values of the stocks of a test list.
struct TQuoteSet {
  std::vector<TShareDayData> Friday, Monday;
};

// Each stock gets a memory index and rank equal to its position. All Friday entries are sized
// before their addresses are taken, because a later resize could move them and leave the list's
// quote pointers dangling.
void Fill(TStockList& AList, TQuoteSet& AQuotes, const std::vector<double>& AFridayUSP,
          const std::vector<double>& AFridayASP = {}) {
  AList.Clear();
  AQuotes.Friday.resize(AFridayUSP.size());
  for (std::size_t i = 0; i < AFridayUSP.size(); ++i) {
    AQuotes.Friday[i].USP = AFridayUSP[i];
    AQuotes.Friday[i].ASP = AFridayASP.empty() ? AFridayUSP[i] : AFridayASP[i];
  }
  for (std::size_t i = 0; i < AFridayUSP.size(); ++i) {
    TStockData s;
    s.IDmem = TMemID(i);
    s.Rank = TRank(i);
    // A price of 0 in the table stands for missing Friday values.
    s.Quotes[LTDoW] = AFridayUSP[i] > 0 ? &AQuotes.Friday[i] : nullptr;
    AList.Add(s);
  }
}

TEST(RankRatios, EqualWeights) {
  struct TCase {
    const char* Name;
    TTrade Trade;
    int PFSize;
    std::vector<float> Expected;
  };
  const std::vector<TCase> cases{
      {"long", ttLong, 4, {1, 1, 1, 1}},
      {"short", ttShort, 4, {-1, -1, -1, -1}},
      {"long-short", ttLongShort, 4, {1, 1, -0.35f, -0.35f}},
      {"none", ttLong, 0, {}},
  };
  for (const TCase& c : cases)
    ExpectRatios(TRankRatios(Param(c.Trade, twEqual, c.PFSize)), c.Expected, c.Name);
}

TEST(RankNumbers, PriceWeightsGiveEqualShareNumbers) {
  struct TCase {
    const char* Name;
    TTrade Trade;
    TPriceWeighting Price;
    std::vector<double> USP, ASP;
    std::vector<float> Expected;
  };
  // Long USP 10, 20, 30 sum to 60, so the ratios are price x 3 / 60: 0.5, 1 and 1.5. The ASP case
  // weights by the ASP column alone.
  const std::vector<TCase> cases{
      {"long USP", ttLong, pwUSP, {10, 20, 30}, {1, 1, 1}, {0.5f, 1, 1.5f}},
      {"long ASP", ttLong, pwASP, {1, 1, 1}, {10, 20, 30}, {0.5f, 1, 1.5f}},
      {"short", ttShort, pwUSP, {10, 30}, {}, {-0.5f, -1.5f}},
      // m = 2 per half: long 10 and 30, short 20 and 20 at a 50 % hedge.
      {"long-short", ttLongShort, pwUSP, {10, 30, 20, 20}, {}, {0.5f, 1.5f, -0.5f, -0.5f}},
  };
  for (const TCase& c : cases) {
    TRankingParam p = Param(c.Trade, twPrice, static_cast<int>(c.USP.size()), 0.5f);
    p.PriceWeighting = c.Price;
    TRankNumbers numbers(p);
    ExpectRatios(numbers, std::vector<float>(c.USP.size(), 0.0f), c.Name);
    TStockList list;
    TQuoteSet quotes;
    Fill(list, quotes, c.USP, c.ASP);
    numbers.Update(list, 1000, 0);
    ExpectRatios(numbers, c.Expected, c.Name);
    // This closed form holds only where one USP sum covers all slots, since the long-short halves
    // have their own sums and the hedge. For long USP it gives 1000 x 3 / 60 = 50 shares each,
    // which equals ratio x investment / price.
    if (c.Price == pwUSP && c.Trade != ttLongShort) {
      // Every stock gets investment x count / sum of prices shares.
      double sum = 0;
      for (double usp : c.USP) sum += usp;
      const double expected =
          (c.Trade == ttShort ? -1 : 1) * 1000 * static_cast<double>(c.USP.size()) / sum;
      for (int i = 0; i < list.Count(); ++i) {
        double n = 0;
        ASSERT_TRUE(numbers.GetNumber(n, i));
        EXPECT_NEAR(n, expected, 1e-3) << c.Name;
      }
    }
  }
}

TEST(RankNumbers, MissingFridayPriceGivesNoWeightAndNoNumber) {
  TRankNumbers numbers(Param(ttLong, twPrice, 3));
  TStockList list;
  TQuoteSet quotes;
  Fill(list, quotes, {10, 0, 30});
  numbers.Update(list, 300, 0);
  // Sum 40 over 3 picks: f = 3/40.
  ExpectRatios(numbers, {0.75f, 0, 2.25f}, "missing");
  // Both outputs start at 1 to show that a failed lookup writes 0.
  double n = 1, amount = 1;
  EXPECT_FALSE(numbers.GetNumber(n, 1));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(numbers.GetAmountAdj(amount, 1));
  EXPECT_EQ(amount, 0);
  // The amount is ratio x investment: 2.25 x 300.
  ASSERT_TRUE(numbers.GetAmountAdj(amount, 2));
  EXPECT_NEAR(amount, 2.25 * 300, 1e-3);
  EXPECT_FALSE(numbers.GetNumber(n, 3));  // beyond the list
}

TEST(RankRatios, NormalizeLeavesZeroSlotsAlone) {
  TRankRatios ratios(Param(ttLongShort, twPrice, 4));
  ratios.Normalize(4);
  ExpectRatios(ratios, {0, 0, 0, 0}, "zero");
}

TEST(RankRatios, OptimizedWeightsFollowTheIntervalAboveTheThreshold) {
  TOWRatios table;
  // Interval k covers weeks 100 + 4k to 100 + 4k + 3. Weights under the 0.3 threshold read as 0
  // (0.25 and 0.29), while 0.31 is kept.
  table.FirstWeek = 100;
  table.IntervalWeeks = 4;
  table.Threshold = 0.3f;
  for (const std::vector<float>& weights : {std::vector<float>{1.2f, 0.25f, 0.8f, 0.5f},
                                            std::vector<float>{0.9f, 1.1f, 0.31f, 0.29f}}) {
    auto list = std::make_unique<TSingleList>();
    for (float w : weights) list->Add(w);
    table.Add(std::move(list));
  }
  struct TCase {
    const char* Name;
    TTrade Trade;
    int Week;
    std::vector<float> Expected;
  };
  // Week 50 comes before the first week and uses the first list, and week 500 stays on the last
  // list. Short negates every ratio, and long-short scales the second half by -0.4, the
  // short-to-long ratio.
  const std::vector<TCase> cases{
      {"long, before the first week", ttLong, 50, {1.2f, 0, 0.8f, 0.5f}},
      {"long, second interval", ttLong, 104, {0.9f, 1.1f, 0.31f, 0}},
      {"beyond the last interval", ttLong, 500, {0.9f, 1.1f, 0.31f, 0}},
      {"short", ttShort, 100, {-1.2f, 0, -0.8f, -0.5f}},
      {"long-short", ttLongShort, 100, {1.2f, 0, -0.4f * 0.8f, -0.4f * 0.5f}},
  };
  for (const TCase& c : cases) {
    TRankingParam p = Param(c.Trade, twOptimized, 4, 0.4f);
    p.OWRatios = &table;
    TRankNumbers numbers(p);
    EXPECT_EQ(numbers.WeightingInterval(), -1);
    TStockList list;
    // The list is empty because optimized ratios come from the table, not from quotes.
    numbers.Update(list, 100, c.Week);
    ExpectRatios(numbers, c.Expected, c.Name);
  }
  // The same interval again changes nothing, even when the table did.
  TRankingParam p = Param(ttLong, twOptimized, 4);
  p.OWRatios = &table;
  TRankNumbers numbers(p);
  TStockList list;
  numbers.Update(list, 100, 100);
  table.Items(0)->SetItem(0, 2.0f);
  // Week 103 still lies in interval 0, so the loaded ratio stays at 1.2 although the table now
  // holds 2.0. Week 104 moves to interval 1 and reloads.
  numbers.Update(list, 100, 103);
  EXPECT_NEAR(numbers.GetRatio(0), 1.2f, 1e-6);
  numbers.Update(list, 100, 104);
  EXPECT_NEAR(numbers.GetRatio(0), 0.9f, 1e-6);
}

// A 2-for-1 split effective on the Monday doubles the share number when
// trading at Monday prices.
TEST(RankNumbers, MondaySplitCorrection) {
  TShareDayData friday{50, 50, 1, 0}, monday{25, 50, 2, 0};
  for (TTradingDays day : {LTDoW, FTDoW}) {
    TRankingParam p = Param(ttLong, twEqual, 1);
    p.TradingDay = day;
    TRankNumbers numbers(p);
    TStockList list;
    TStockData s;
    s.IDmem = 0;
    s.Rank = 0;
    s.Quotes[LTDoW] = &friday;
    s.Quotes[FTDoW] = &monday;
    list.Add(s);
    // At Friday prices 1000 / 50 buys 20 shares. At Monday prices the number doubles to 40, while
    // the adjusted amount stays 1000.
    numbers.Update(list, 1000, 0);
    double n = 0;
    ASSERT_TRUE(numbers.GetNumber(n, 0));
    EXPECT_DOUBLE_EQ(n, day == FTDoW ? 40 : 20);
    double amount = 0;
    ASSERT_TRUE(numbers.GetAmountAdj(amount, 0));
    EXPECT_DOUBLE_EQ(amount, 1000);
  }
}

}  // namespace
}  // namespace orv
