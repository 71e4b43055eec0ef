// The equal-weight reference: per-rank profits, the long/short split and the
// drawdown of the running total, by hand and from a wallet run.
#include "engine/EWReference.h"

#include <gtest/gtest.h>

#include "WalletTestData.h"
#include "engine/WalletSeries.h"

using namespace orv;
using namespace orvtest;

namespace {

// Records holding period AIndex from (rank, profit) pairs.
void Add(TEWReference& ARef, int AIndex, std::initializer_list<std::pair<int, double>> AItems) {
  TRankProfitList list;
  for (const auto& [rank, profit] : AItems)
    list.Add(TRankProfit{static_cast<std::int16_t>(rank), profit});
  ARef.AddHoldingPeriod(AIndex, list);
}

TFGameplans WeightedPlan(int APFSize, int AHP, TTrade ATrade, int AFirstWeek) {
  TFGameplans p = Plan(APFSize, AHP, ATrade, 1000, AFirstWeek + 20, AFirstWeek + 40);
  p.Risks.Weighting.IsSelected = true;
  p.Risks.Weighting.StartDate = TTradeDate::Date(static_cast<std::uint16_t>(AFirstWeek), 1);
  return p;
}

}  // namespace

TEST(EWReference, SplitsLongAndShortRanksAndTracksTheDrawdownOfTheTotal) {
  TEWReference ref;
  // Long-short with 4 picks: ranks 0, 1 long, ranks 2, 3 short.
  ref.Initialize(WeightedPlan(4, 2, ttLongShort, kWeek), kWeek, kWeek + 8, 1000);
  ASSERT_EQ(ref.NrOfHPs(), 4);
  EXPECT_TRUE(ref.IsHedged());
  EXPECT_EQ(ref.HedgedRank(), 2);
  // Totals 100, 50, 150, 20: the first trough is -5 %, the second -13 % of the capital.
  Add(ref, 0, {{0, 60}, {1, 40}, {2, 0}, {3, 0}});
  Add(ref, 1, {{0, -20}, {1, -10}, {2, -30}, {3, 10}});
  Add(ref, 2, {{3, 100}});
  // A rank outside the portfolio is ignored; rank 2 behind a short long half stays short.
  Add(ref, 3, {{0, -100}, {2, -30}, {7, 999}});
  EXPECT_EQ(ref.EWProfitLow(), (std::vector<double>{100, -30, 0, -100}));
  EXPECT_EQ(ref.EWProfitHedged(), (std::vector<double>{0, -20, 100, -30}));
  EXPECT_EQ(ref.EWProfit(), (std::vector<double>{100, 50, 150, 20}));
  EXPECT_EQ(ref.EWDrawdown(), (std::vector<double>{0, -5, -5, -13}));
  EXPECT_EQ(ref.RankProfits()[3].Profit, (std::vector<double>{0, 10, 100, 0}));
  EXPECT_EQ(ref.RankProfits()[2].Profit, (std::vector<double>{0, -30, 0, -30}));

  std::vector<double> low, hedged;
  ASSERT_TRUE(ref.GetProfits(low, hedged, 2));
  EXPECT_EQ(low, (std::vector<double>{100, -30}));
  EXPECT_EQ(hedged, (std::vector<double>{0, -20}));
  EXPECT_FALSE(ref.GetProfits(low, hedged, 5));
  // Weeks before the first one hold no period; a period counts once it ended.
  EXPECT_EQ(ref.GetNrOfHPs(kWeek - 1), -1);
  EXPECT_EQ(ref.GetNrOfHPs(kWeek + 3), 1);
  EXPECT_EQ(ref.GetNrOfHPs(kWeek + 4), 2);
}

TEST(EWReference, ALossBeforeAnyGainIsNoDrawdown) {
  TEWReference ref;
  ref.Initialize(WeightedPlan(1, 1, ttLong, kWeek), kWeek, kWeek + 3, 1000);
  for (int i = 0; i < 3; ++i) Add(ref, i, {{0, -50}});
  EXPECT_EQ(ref.EWProfit(), (std::vector<double>{-50, -100, -150}));
  EXPECT_EQ(ref.EWDrawdown(), (std::vector<double>{0, 0, 0}));
}

TEST(EWReference, RunsAFridayConstantWalletInAdjustedMode) {
  TMemQuotes quotes;
  TSnP500 index;
  Calendar(index, kWeek + 10);
  // Week 0 -> 1: stock 0 gains 10 %, stock 1 loses 10 %; week 1 -> 2 both gain 10 %.
  quotes.Prices(0, kWeek, {10, 11, 12.1, 12.1});
  quotes.Prices(1, kWeek, {20, 18, 19.8, 19.8});
  TFGameplans plan = WeightedPlan(2, 1, ttLong, kWeek);
  plan.Backtest.InitialCapital = 10000;
  TPortfolioList list;
  list.Initialize(kWeek, kWeek + 2, 2);
  list.Add(Picks({0, 1}));
  list.Add(Picks({1, 0}));  // the ranks swap
  list.Add(Picks({0, 1}));
  TPortfolioFinalize(list, 1, false).Update(0);
  TBacktestInput input;
  input.Plan = plan;
  input.Portfolios = &list;
  input.Environment.Quotes = &quotes;
  input.Environment.Index = &index;
  input.Environment.Broker.TransactionCosts = 5;  // a Friday curve pays none

  TEWReference ref;
  int periods = 0;
  ASSERT_TRUE(ref.Run(input, {}, [&] { ++periods; }));
  EXPECT_EQ(periods, 2);
  ASSERT_EQ(ref.NrOfHPs(), 2);
  EXPECT_EQ(ref.FirstWeek(), kWeek);
  EXPECT_DOUBLE_EQ(ref.InitialCapital(), 10000);
  // 5000 per stock at every rebalancing: +-500, then +500 for each.
  EXPECT_NEAR(ref.RankProfits()[0].Profit[0], 500, 1e-6);
  EXPECT_NEAR(ref.RankProfits()[1].Profit[0], -500, 1e-6);
  EXPECT_NEAR(ref.RankProfits()[0].Profit[1], 500, 1e-6);
  EXPECT_NEAR(ref.RankProfits()[1].Profit[1], 500, 1e-6);
  EXPECT_NEAR(ref.EWProfit()[1], 1000, 1e-6);

  // An abort before the first period reports false.
  EXPECT_FALSE(ref.Run(input, [] { return true; }));
}
