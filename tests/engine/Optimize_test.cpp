// The hill climb of one weighting interval on hand-made reference profits.
#include "engine/Optimize.h"

#include <gtest/gtest.h>

#include <numeric>
#include <tuple>
#include <utility>

#include "WalletTestData.h"
#include "core/Metrics.h"

using namespace orv;
using namespace orvtest;

namespace {

// A reference of APFSize ranks with the given profits per rank (one entry
// per holding period of one week), capital 100.
TEWReference Reference(int APFSize, TTrade ATrade, TOptimizeCriterion ACriterion,
                       const std::vector<std::vector<double>>& ARankProfits,
                       bool ALongThenShort = true) {
  TFGameplans p = Plan(APFSize, 1, ATrade, 100, kWeek + 20, kWeek + 40);
  p.Risks.Weighting.IsSelected = true;
  p.Risks.Weighting.StartDate = TTradeDate::Date(kWeek, 1);
  p.Risks.Weighting.Criterion = ACriterion;
  p.Risks.Weighting.LongThenShort = ALongThenShort;
  const int periods = static_cast<int>(ARankProfits[0].size());
  TEWReference ref;
  ref.Initialize(p, kWeek, kWeek + periods, 100);
  for (int j = 0; j < periods; ++j) {
    TRankProfitList list;
    for (int r = 0; r < APFSize; ++r)
      list.Add(TRankProfit{static_cast<std::int16_t>(r),
                           ARankProfits[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)]});
    ref.AddHoldingPeriod(j, list);
  }
  return ref;
}

}  // namespace

// Rank 0 earns 6 and 4, rank 1 loses 2 and gains 0, so the total is
// T = 2 / (r0 + r1) x (10 r0 - 2 r1), 8 at the start.
// Odd passes (step -0.05): lowering r0 gives 2/1.95 x (T - 0.5), better only
// for T > 20, never reached; lowering r1 gives 2/1.95 x (T + 0.1) > T: kept.
// Even passes (+0.05): raising r0 back to a sum of 2 adds 0.5 to the sum
// 10 r0 - 2 r1 (kept while it stays below 19.5); raising r1 gives
// 2/2.05 x (T + 0.1), better only for T < 4: refused.
// So r1 falls 19 times to 0.05 and r0 rises 19 times to 1.95: T = 19.4.
TEST(Optimize, WorkedClimbForTheReward) {
  const TEWReference ref = Reference(2, ttLong, tcReward, {{6, 4}, {-2, 0}});
  TOptimize opt(ref);
  std::vector<std::tuple<int, int, bool>> trials;
  opt.SetOnTrial(
      [&](int APass, int ARank, float, bool AKept) { trials.emplace_back(APass, ARank, AKept); });
  ASSERT_TRUE(opt.Initialize(kWeek + 2));
  EXPECT_EQ(opt.NrOfHPs(), 2);
  EXPECT_DOUBLE_EQ(opt.StartCriterion(), EAR(100, 108, 2));
  opt.Optimize(kWeek + 2);

  ASSERT_EQ(trials.size(), 76u);
  for (const auto& [pass, rank, kept] : trials) {
    const bool expected = pass % 2 == 1 ? rank == 1 : rank == 0;
    EXPECT_EQ(kept, expected) << "pass " << pass << " rank " << rank;
  }
  EXPECT_EQ(opt.Kept(), 38);
  EXPECT_NEAR(opt.RankRatios()[0], 1.95, 1e-5);
  EXPECT_NEAR(opt.RankRatios()[1], 0.05, 1e-5);
  EXPECT_NEAR(opt.RiskReward().Reward(), EAR(100, 119.4, 2), 1e-3);
  EXPECT_DOUBLE_EQ(opt.RiskReward().Risk(), 0);
  opt.NormalizeRatios();
  EXPECT_NEAR(opt.RankRatios()[0] + opt.RankRatios()[1], 2, 1e-6);
}

struct TNothingKept {
  const char* Name;
  TOptimizeCriterion Criterion;
  std::vector<std::vector<double>> Profits;
};

// Nothing kept leaves every ratio at 1, also after normalisation.
class OptimizeNothingKept : public ::testing::TestWithParam<TNothingKept> {};

TEST_P(OptimizeNothingKept, RatiosStayOne) {
  const TNothingKept& c = GetParam();
  const TEWReference ref = Reference(3, ttLong, c.Criterion, c.Profits);
  TOptimize opt(ref);
  ASSERT_TRUE(opt.Initialize(kWeek + static_cast<int>(c.Profits[0].size())));
  opt.Optimize(0);
  EXPECT_EQ(opt.Kept(), 0);
  opt.NormalizeRatios();
  for (float r : opt.RankRatios()) EXPECT_FLOAT_EQ(r, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptimizeNothingKept,
    ::testing::Values(
        // A total that only rises has no drawdown: a ratio of 0 cannot be beaten.
        TNothingKept{"rising", tcRiskReward, {{5, 5}, {1, 1}, {2, 2}}},
        // Never positive: no drawdown and a negative reward, ratio 0 at the
        // start, and trials that turn it positive must still beat 0.
        TNothingKept{"never positive", tcRiskReward, {{-10, 5}, {2, -3}, {1, -2}}},
        // No period before the interval.
        TNothingKept{"empty history", tcRisk, {{}, {}, {}}}),
    [](const auto& AInfo) {
      std::string n = AInfo.param.Name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(Optimize, LongThenShortFinishesTheLongRanksFirst) {
  const std::vector<std::vector<double>> profits = {
      {3, -2, 4}, {1, 2, -1}, {-2, 1, -3}, {0, -1, 2}};
  for (bool longThenShort : {true, false}) {
    SCOPED_TRACE(longThenShort ? "long then short" : "rank by rank");
    const TEWReference ref = Reference(4, ttLongShort, tcReward, profits, longThenShort);
    TOptimize opt(ref);
    std::vector<std::pair<int, int>> order;
    opt.SetOnTrial([&](int APass, int ARank, float, bool) { order.emplace_back(APass, ARank); });
    ASSERT_TRUE(opt.Initialize(kWeek + 3));
    opt.Optimize(0);
    ASSERT_EQ(order.size(), 4u * 38u);
    std::vector<std::pair<int, int>> expected;
    if (longThenShort) {
      for (int first : {0, 2})
        for (int p = 1; p <= 38; ++p)
          for (int r = first; r < first + 2; ++r) expected.emplace_back(p, r);
    } else {
      for (int p = 1; p <= 38; ++p)
        for (int r = 0; r < 4; ++r) expected.emplace_back(p, r);
    }
    EXPECT_EQ(order, expected);
    // Each side is normalised to the hedged rank on its own.
    opt.NormalizeRatios();
    const auto& r = opt.RankRatios();
    EXPECT_NEAR(r[0] + r[1], 2, 1e-5);
    EXPECT_NEAR(r[2] + r[3], 2, 1e-5);
    EXPECT_GT(opt.Kept(), 0);
  }
}

TEST(Optimize, InitializeNeedsTheReferenceToReachTheWeek) {
  const TEWReference ref = Reference(2, ttLong, tcReward, {{1, 2}, {3, 4}});
  TOptimize opt(ref);
  EXPECT_TRUE(opt.Initialize(kWeek + 2));
  EXPECT_EQ(opt.Period(), 2);
  EXPECT_FALSE(opt.Initialize(kWeek + 3));  // three periods, the reference holds two
  EXPECT_FALSE(opt.Initialize(kWeek - 1));
}
