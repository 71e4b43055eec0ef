// The account arithmetic and the weekly wallet, on quotes set by hand.
#include "engine/Wallet.h"

#include <gtest/gtest.h>

#include <cmath>

#include "WalletTestData.h"
#include "core/Metrics.h"

using namespace orv;
using namespace orvtest;

namespace {

// ---------------------------------------------------------------- account

struct TRatioCase {
  TTrade Trade;
  int Hedge;  // %
  int IMR, SCR;
  double Long, Short, Margin;
};

TEST(Account, PositionRatiosLeaveNoNetCash) {
  const TRatioCase cases[] = {
      {ttLong, 35, 100, 100, 1, 0, 0},
      {ttShort, 35, 150, 100, 0, 1 / 1.5, 2.5 / 1.5},
      {ttShort, 35, 100, 100, 0, 1, 2},
      {ttLongShort, 35, 100, 100, 1, 0.35, 0.35},
      // q = min(0.5, 0.35 * 1.5) = 0.5; e = 2.5 * 0.35 - 0.5 = 0.375; long = 1 / 1.025
      {ttLongShort, 35, 150, 50, 1 / 1.025, 0.35 / 1.025, 0.375 / 1.025},
  };
  for (const TRatioCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Trade) << " IMR " << c.IMR << " SCR " << c.SCR);
    TFBroker b = TFBroker::Defaults();
    b.InitialMarginRequirement = c.IMR;
    b.ShareCollateralRatio = c.SCR;
    const TPositionRatios r = TAccount::GetPositionRatios(c.Trade, c.Hedge / 100.0, b);
    EXPECT_NEAR(r.Long, c.Long, 1e-12);
    EXPECT_NEAR(r.Short, c.Short, 1e-12);
    EXPECT_NEAR(r.Margin, c.Margin, 1e-12);
    // Opening the ratios of a capital of 1 leaves no net cash: cash 1 - long +
    // short, minus the margin the formula blocks for them.
    TFGameplans plan = Plan(2, 1, c.Trade, 1);
    plan.Risks.HedgeRatio = c.Hedge;
    TAccount a(plan, tiCompound, b);
    a.Cash = 1 - r.Long + r.Short;
    a.UpdateMargin(r.Long, r.Short);
    EXPECT_NEAR(a.NetCashValue(), 0, 1e-12);
  }
}

TEST(Account, InvestmentPerStock) {
  TFBroker b = TFBroker::Defaults();
  b.InitialMarginRequirement = 150;
  TFGameplans plan = Plan(12, 1, ttShort, 48000);
  EXPECT_NEAR(TAccount::ConstantInvestmentPerStock(plan, b), 48000 / 1.5 / 12, 1e-9);
  TAccount compound(plan, tiCompound, b);
  EXPECT_NEAR(compound.InvestmentPerStock(4), 48000 / 1.5 / 4, 1e-9);
  EXPECT_EQ(compound.InvestmentPerStock(0), 0);
  TAccount constant(plan, tiConstant, b);
  EXPECT_NEAR(constant.InvestmentPerStock(4), 48000 / 1.5 / 12, 1e-9);
  plan.Risks.PFSize = 0;
  EXPECT_EQ(TAccount::ConstantInvestmentPerStock(plan, b), 0);
}

TEST(Account, NoMarginRequirementAllowsNoShortPosition) {
  TFBroker b = TFBroker::Defaults();
  b.InitialMarginRequirement = 0;
  for (TTrade t : {ttShort, ttLongShort}) {
    const TPositionRatios r = TAccount::GetPositionRatios(t, 0.35, b);
    EXPECT_EQ(r.Long + r.Short + r.Margin, 0);
    TAccount a(Plan(2, 1, t), tiCompound, b);
    EXPECT_FALSE(a.Usable());
    EXPECT_TRUE(std::isfinite(a.InvestmentPerStock(2)));
  }
  EXPECT_TRUE(TAccount(Plan(2, 1, ttLong), tiCompound, b).Usable());
}

// ---------------------------------------------------------------- wallet

class WalletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calendar(FIndex, kWeek + 30);
    FEnv.Quotes = &FQuotes;
    FEnv.Index = &FIndex;
  }

  std::unique_ptr<TWallet> Make(const TFGameplans& APlan, TCurve ACurve, bool ADefault = true) {
    return std::make_unique<TWallet>(APlan, TCurveParam::CreateRec(ACurve, nullptr, nullptr),
                                     tmDefault, ADefault, FEnv);
  }
  // The stored portfolios, linked one holding period apart from the first.
  void Link(int AHoldingPeriod, bool AHedged = false) {
    TPortfolioFinalize f(FList, AHoldingPeriod, AHedged);
    f.Update(0);
  }
  // Weeks AFirst .. ALast, rebalancing every AHP weeks; false at the first failed update.
  bool Run(TWallet& AWallet, int AFirst, int ALast, int AHP) {
    for (int w = AFirst; w <= ALast; ++w) {
      const bool ok =
          (w - AFirst) % AHP == 0 ? AWallet.Update(w, FList.Week(w)) : AWallet.Update(w);
      if (!ok) return false;
    }
    return true;
  }

  TMemQuotes FQuotes;
  TSnP500 FIndex;
  TWalletEnvironment FEnv;
  TPortfolioList FList;
};

// Two stocks, a two-week holding period, capital 10000, Friday compound
// equal weights (no costs): three complete holding periods worked by hand.
TEST_F(WalletTest, TwoStocksThreeHoldingPeriodsByHand) {
  FQuotes.Prices(0, kWeek, {100, 110, 120, 90, 100, 100, 105});
  FQuotes.Prices(1, kWeek, {50, 50, 40, 45, 50, 60, 55});
  FList.Initialize(kWeek, kWeek + 6, 0);
  for (auto pf : {Picks({0, 1}), Picks({0, 1}), Picks({1, 0}), Picks({1, 0}), Picks({0}),
                  Picks({0}), Picks({0, 1})})
    FList.Add(pf);
  Link(2);
  auto w = Make(Plan(2, 2), tcCompFridayEW);
  const double nlv[] = {10000, 10500, 10000, 9375, 10416.0 + 2 / 3.0, 10416.0 + 2 / 3.0, 10937.5};
  for (int i = 0; i <= 6; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(i % 2 == 0 ? w->Update(kWeek + i, FList.Week(kWeek + i)) : w->Update(kWeek + i));
    EXPECT_NEAR(w->Value().NetLiquidationValue, nlv[i], 1e-9);
    EXPECT_EQ(w->Value().Datum, TTradeDate::Date(kWeek + i, 5));
  }
  // Week 0: A 50 shares at 100, B 100 at 50, no cash left.
  // Week 2: A 6000 (+), B 4000 (-); both kept, swapped: B 125 at 40, A 41.667 at 120.
  // Week 4: B 6250 (+), A 4166.67 (-); B closed, A bought for the whole 10416.67.
  // Week 6: A 10937.5 (+); B picked again: 5468.75 each.
  const TStockList& s = w->Stocks();
  ASSERT_EQ(s.Count(), 2);
  EXPECT_NEAR(s[0].N, 10937.5 / 2 / 105, 1e-9);
  EXPECT_NEAR(s[1].N, 10937.5 / 2 / 55, 1e-9);
  EXPECT_NEAR(w->Account().Cash, 0, 1e-9);

  const TWalletStatistics st = w->GetWalletStatistics();
  EXPECT_EQ(st.Transactions, 8);  // 2 + 2 + (1 close + 1) + 2
  EXPECT_EQ(st.NoTransaction, 0);
  EXPECT_EQ(st.FirstTrade, TTradeDate::Date(kWeek, 5));
  EXPECT_EQ(st.LastTrade, TTradeDate::Date(kWeek + 6, 5));
  EXPECT_NEAR(st.FinalCapital, 10937.5, 1e-9);
  EXPECT_NEAR(st.Curve.AveragePortfolioSize, 5 / 3.0, 1e-6);  // 2 + 2 + 1 stocks over 3 periods
  EXPECT_NEAR(st.Curve.StockTurnover, 20, 1e-4);              // 1 closed of 5
  EXPECT_NEAR(st.Curve.PortfolioWinRatio, 200 / 3.0,
              1e-4);                                // 10416.67 and 10937.5 beat their predecessor
  EXPECT_NEAR(st.Curve.PickingAccuracy, 60, 1e-4);  // A+, B-, B+, A-, A+
  EXPECT_NEAR(st.Curve.RiskReward.Reward(), (std::pow(1.09375, 52.2 / 6) - 1) * 100, 1e-3);
  EXPECT_EQ(st.Curve.RiskReward.Risk(), 0);
  EXPECT_EQ(st.Curve.RiskReward.Week(), kWeek);
  EXPECT_NEAR(st.Curve.HpTD, 0, 1e-6);
  EXPECT_NEAR(st.Curve.YTD, 9.375, 1e-4);  // the first year's reference is the capital
  EXPECT_EQ(st.Curve.DrawDownConstWK, 2.55f);
  EXPECT_FALSE(st.Curve.BailOut);
}

// 12 picks at 48000, compound equal weights: NLV / 12 each; only the Monday
// curve pays transaction costs.
TEST_F(WalletTest, TwelvePicksEqualWeightsCostsOnMondayOnly) {
  for (int m = 0; m < 12; ++m) FQuotes.Prices(m, kWeek, {10.0 + m, 10.0 + m, 12.0 + m});
  FList.Initialize(kWeek, kWeek + 2, 0);
  for (int i = 0; i < 3; ++i) FList.Add(Picks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  TFBroker broker = TFBroker::Defaults();
  broker.TransactionCosts = 5;
  FEnv.Broker = broker;
  for (TCurve c : {tcCompFridayEW, tcCompMondayEW}) {
    SCOPED_TRACE(int(c));
    auto w = Make(Plan(12, 1, ttLong, 48000), c);
    ASSERT_TRUE(w->Update(kWeek, FList.Week(kWeek)));
    const double cost = c == tcCompMondayEW ? 5 : 0;
    for (const TStockData& s : w->Stocks()) EXPECT_NEAR(s.CurrentPrice, 4000, 1e-9);
    EXPECT_NEAR(w->Account().Cash, -12 * cost, 1e-9);
    EXPECT_EQ(w->GetWalletStatistics().Transactions, 12);
  }
}

// A kept position whose target moves by less than one share is neither
// charged nor counted as a transaction (and neither is a new one under 1 share).
TEST_F(WalletTest, ChangeBelowOneShareIsNotTraded) {
  FQuotes.Prices(0, kWeek, {100, 100.5, 100.5});
  FQuotes.Prices(1, kWeek, {300, 300, 300});
  FList.Initialize(kWeek, kWeek + 1, 0);
  FList.Add(Picks({0, 1}));
  FList.Add(Picks({0, 1}));
  Link(1);
  TFBroker broker = TFBroker::Defaults();
  broker.TransactionCosts = 1;
  FEnv.Broker = broker;
  auto w = Make(Plan(2, 1, ttLong, 400), tcCompMondayEW);
  ASSERT_TRUE(w->Update(kWeek, FList.Week(kWeek)));
  // 200 each: 2 shares of stock 0 (traded), 0.667 shares of stock 1 (not).
  EXPECT_EQ(w->GetWalletStatistics().Transactions, 1);
  EXPECT_EQ(w->GetWalletStatistics().NoTransaction, 1);
  EXPECT_NEAR(w->Stocks()[1].N, 200 / 300.0, 1e-9);
  EXPECT_NEAR(w->Account().Cash, 400 - 2 * 100.5 - 200 - 1, 1e-9);
  ASSERT_TRUE(w->Update(kWeek + 1, FList.Week(kWeek + 1)));
  // Stock 0 now needs a little less than 2 shares: re-sized without a charge.
  EXPECT_EQ(w->GetWalletStatistics().Transactions, 1);
  EXPECT_EQ(w->GetWalletStatistics().NoTransaction, 3);
  EXPECT_NE(w->Stocks()[0].N, 2);
  EXPECT_LT(std::fabs(w->Stocks()[0].N - 2), 1);
}

// A 2-for-1 split doubles the shares and keeps the value; a dividend of 1 on
// 100 shares credits 85 after 15 % tax on a Monday curve, 100 on a Friday curve.
TEST_F(WalletTest, SplitAndTaxedDividend) {
  FQuotes.Price(0, kWeek, 100);
  FQuotes.Price(0, kWeek + 1, 50, 2);       // split
  FQuotes.Price(0, kWeek + 2, 50, 2, 0.5);  // 0.5 per (new) share on 200 shares = 100
  FQuotes.Price(0, kWeek + 3, 50, 2, 0.5);
  FList.Initialize(kWeek, kWeek, 0);
  FList.Add(Picks({0}));
  TFBroker broker = TFBroker::Defaults();
  broker.DividendTax = 15;
  FEnv.Broker = broker;
  for (TCurve c : {tcCompFridayEW, tcCompMondayEW}) {
    SCOPED_TRACE(int(c));
    const bool monday = c == tcCompMondayEW;
    auto w = Make(Plan(1, 1, ttLong, 10000), c);
    ASSERT_TRUE(w->Update(kWeek, FList.Week(kWeek)));
    // A Monday curve buys after the split (the next week's Monday).
    EXPECT_NEAR(w->Stocks()[0].N, monday ? 200 : 100, 1e-9);
    EXPECT_NEAR(w->Stocks()[0].CurrentPrice, 10000, 1e-9);
    ASSERT_TRUE(w->Update(kWeek + 1));
    EXPECT_NEAR(w->Stocks()[0].N, 200, 1e-9);
    EXPECT_NEAR(w->Stocks()[0].CurrentPrice, 10000, 1e-9);
    const double dividend = monday ? 85 : 100;
    ASSERT_TRUE(w->Update(kWeek + 2));
    ASSERT_TRUE(w->Update(kWeek + 3));
    EXPECT_NEAR(w->Account().Cash, dividend, 1e-9);
    EXPECT_NEAR(w->Stocks()[0].HPDividend, dividend, 1e-9);
    EXPECT_NEAR(w->Value().NetLiquidationValue, 10000 + dividend, 1e-9);
  }
}

// A held stock without values in one week keeps its value; the next week is
// measured against the last values it had, so a split in the gap still counts.
TEST_F(WalletTest, GapKeepsValueAndLastValues) {
  FQuotes.Price(0, kWeek, 100);
  FQuotes.Missing(0, kWeek + 1);
  FQuotes.Price(0, kWeek + 2, 60, 2, 1);  // split 2:1 and 1 per share dividend in the gap
  FList.Initialize(kWeek, kWeek, 0);
  FList.Add(Picks({0}));
  auto w = Make(Plan(1, 1, ttLong, 10000), tcCompFridayEW);
  ASSERT_TRUE(w->Update(kWeek, FList.Week(kWeek)));
  ASSERT_TRUE(w->Update(kWeek + 1));
  EXPECT_NEAR(w->Value().NetLiquidationValue, 10000, 1e-9);
  ASSERT_TRUE(w->Update(kWeek + 2));
  EXPECT_NEAR(w->Stocks()[0].N, 200, 1e-9);
  EXPECT_NEAR(w->Account().Cash, 200, 1e-9);
  EXPECT_NEAR(w->Value().NetLiquidationValue, 12000 + 200, 1e-9);
}

// Short trade at IMR 150: net cash 0 after opening; a short of 10000 held two
// weeks at 5 % a year pays 10000 * 2 * 5 / 5200.
TEST_F(WalletTest, ShortMarginAndBorrowingFees) {
  FQuotes.Prices(0, kWeek, {100, 100, 100});
  FList.Initialize(kWeek, kWeek, 0);
  FList.Add(Picks({0}));
  TFBroker broker = TFBroker::Defaults();
  broker.InitialMarginRequirement = 150;
  broker.StockBorrowingCosts = 5;
  FEnv.Broker = broker;
  auto w = Make(Plan(1, 1, ttShort, 15000), tcCompFridayEW);
  ASSERT_TRUE(w->Update(kWeek, FList.Week(kWeek)));
  EXPECT_NEAR(w->Stocks()[0].CurrentPrice, -10000, 1e-9);
  EXPECT_NEAR(w->Account().Cash, 25000, 1e-9);
  EXPECT_NEAR(w->Account().Margin, 25000, 1e-9);
  EXPECT_NEAR(w->Value().NetCashValue, 0, 1e-9);
  ASSERT_TRUE(w->Update(kWeek + 2));  // two weeks later
  EXPECT_NEAR(w->Stocks()[0].HPShortLoanFee, 10000 * 2 * 5 / 5200.0, 1e-9);
  EXPECT_NEAR(w->Account().Cash, 25000 - 19.230769230769, 1e-6);
}

TEST_F(WalletTest, LongShortPicksPairUp) {
  // Long 0 and 1, short 2 and 3; pair (0, 2) gains, pair (1, 3) loses.
  FQuotes.Prices(0, kWeek, {100, 110});
  FQuotes.Prices(1, kWeek, {100, 100});
  FQuotes.Prices(2, kWeek, {100, 95});
  FQuotes.Prices(3, kWeek, {100, 120});
  FList.Initialize(kWeek, kWeek + 1, 2);
  FList.Add(Picks({0, 1, 2, 3}));
  FList.Add(Picks({0, 1, 2, 3}));
  Link(1, true);
  TFGameplans plan = Plan(4, 1, ttLongShort, 10000);
  plan.Risks.HedgeRatio = 35;
  auto w = Make(plan, tcCompFridayEW);
  ASSERT_TRUE(w->Update(kWeek, FList.Week(kWeek)));
  // Long ratio 1: 5000 per long stock; shorts 0.35 of that.
  EXPECT_NEAR(w->Stocks()[0].CurrentPrice, 5000, 1e-6);
  EXPECT_NEAR(w->Stocks()[2].CurrentPrice, -1750, 1e-3);  // single-precision ratios
  EXPECT_NEAR(w->Value().NetCashValue, 0, 1e-6);
  ASSERT_TRUE(w->Update(kWeek + 1, FList.Week(kWeek + 1)));
  EXPECT_NEAR(w->GetWalletStatistics().Curve.PickingAccuracy, 50, 1e-4);
}

TEST_F(WalletTest, CompoundWalletBailsOutBelowOnePercent) {
  FQuotes.Prices(0, kWeek, {100, 50, 1.5, 0.5, 1});
  FList.Initialize(kWeek, kWeek, 0);
  FList.Add(Picks({0}));
  auto w = Make(Plan(1, 1, ttLong, 10000), tcCompFridayEW);
  ASSERT_TRUE(w->Update(kWeek, FList.Week(kWeek)));
  EXPECT_TRUE(w->Update(kWeek + 1));
  EXPECT_TRUE(w->Update(kWeek + 2));   // 150: 1.5 %
  EXPECT_FALSE(w->Update(kWeek + 3));  // 50: below 100
  EXPECT_TRUE(w->BailOut());
  EXPECT_FALSE(w->Update(kWeek + 4));
  const TWalletStatistics st = w->GetWalletStatistics();
  EXPECT_TRUE(st.Curve.BailOut);
  EXPECT_TRUE(std::isfinite(st.Curve.RiskReward.Reward()));
  EXPECT_TRUE(std::isfinite(st.Curve.YTD));
}

// The last week of the data on a Monday curve: no next Monday, so it is
// valued at the Friday and not rebalanced; a Friday curve ends after it.
TEST_F(WalletTest, FridaySubstituteAtTheEndOfTheData) {
  Calendar(FIndex, kWeek + 1);
  FQuotes.Prices(0, kWeek, {100, 100});
  FQuotes.Monday(0, kWeek + 1, 110);
  FQuotes.Prices(1, kWeek, {100, 200});
  FList.Initialize(kWeek, kWeek + 1, 0);
  FList.Add(Picks({0}));
  FList.Add(Picks({1}));
  auto w = Make(Plan(1, 1, ttLong, 10000), tcCompMondayEW, false);
  ASSERT_TRUE(w->Update(kWeek, FList.Week(kWeek)));  // bought on Monday kWeek+1 at 110
  EXPECT_FALSE(w->SubstituteFridayForMonday());
  ASSERT_TRUE(w->Update(kWeek + 1, FList.Week(kWeek + 1)));
  EXPECT_TRUE(w->SubstituteFridayForMonday());
  EXPECT_EQ(w->Value().Datum, TTradeDate::Date(kWeek + 1, 5));
  ASSERT_EQ(w->Stocks().Count(), 1);
  EXPECT_EQ(w->Stocks()[0].IDmem, 0);  // still the old holding
  // 100 shares bought at 110 on Monday, valued at 100 on the last Friday.
  EXPECT_NEAR(w->Value().NetLiquidationValue, 9000, 1e-9);
  EXPECT_EQ(w->GetWalletStatistics().Transactions, 1);
  EXPECT_FALSE(w->Update(kWeek + 2));

  auto f = Make(Plan(1, 1, ttLong, 10000), tcCompFridayEW, false);
  ASSERT_TRUE(f->Update(kWeek + 1, FList.Week(kWeek + 1)));
  EXPECT_FALSE(f->Update(kWeek + 2));
}

// Whole-share curves round the number of shares, ties to even; the others hold fractions.
TEST_F(WalletTest, WholeSharesTiesToEven) {
  FQuotes.Prices(0, kWeek, {100, 100});
  FList.Initialize(kWeek, kWeek, 0);
  FList.Add(Picks({0}));
  struct {
    TCurve Curve;
    int Capital;
    double N;
  } cases[] = {{tcConstMondayCashEW, 250, 2},
               {tcConstMondayCashEW, 350, 4},
               {tcConstMondayCashEW, 260, 3},
               {tcConstFridayCashEW, 250, 2.5}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.Capital);
    auto w = Make(Plan(1, 1, ttLong, c.Capital), c.Curve);
    ASSERT_TRUE(w->Update(kWeek, FList.Week(kWeek)));
    EXPECT_DOUBLE_EQ(w->Stocks()[0].N, c.N);
  }
}

// A constant curve keeps investing the same amount per stock and measures
// its drawdowns against the capital.
TEST_F(WalletTest, ConstantInvestment) {
  FQuotes.Prices(0, kWeek, {100, 200, 100, 150});
  FList.Initialize(kWeek, kWeek + 3, 0);
  for (int i = 0; i < 4; ++i) FList.Add(Picks({0}));
  Link(2);
  auto w = Make(Plan(1, 2, ttLong, 1000), tcConstFridayCashEW);
  ASSERT_TRUE(Run(*w, kWeek, kWeek + 3, 2));
  // Week 2: worth 1000 again after 2000; 1000 reinvested. Week 3: 1500.
  EXPECT_NEAR(w->Value().NetLiquidationValue, 1500, 1e-9);
  const TWalletStatistics st = w->GetWalletStatistics();
  EXPECT_NEAR(st.Curve.DrawDownConstWK, -100, 1e-4);  // 2000 -> 1000 against 1000
  EXPECT_NEAR(st.Curve.RiskReward.Reward(),
              EAR(1000, 1000, TTradeDate::Date(kWeek, 5), TTradeDate::Date(kWeek + 2, 5)), 1e-6);
  EXPECT_NEAR(st.Curve.HpTD, 50, 1e-4);  // (1500 - 1000) / capital
}

}  // namespace

namespace {

// Adjusted mode follows the adjusted price and counts every re-sizing as a
// transaction.
TEST(WalletAdjusted, ValueFollowsTheAdjustedPrice) {
  TMemQuotes quotes;
  TSnP500 index;
  Calendar(index, kWeek + 10);
  TWalletEnvironment env;
  env.Quotes = &quotes;
  env.Index = &index;
  quotes.Price(0, kWeek, 100);
  quotes.Price(0, kWeek + 1, 100);
  // The same close, but the adjusted series rose 10 % (a dividend paid back in).
  quotes.Price(0, kWeek + 2, 100);
  quotes.Adjusted(0, kWeek + 2, 110);
  TPortfolioList list;
  list.Initialize(kWeek, kWeek + 2, 0);
  for (int i = 0; i < 3; ++i) list.Add(Picks({0}));
  TWallet w(Plan(1, 2, ttLong, 10000), TCurveParam::CreateRec(tcCompFridayEW, nullptr, nullptr),
            tmAdjust, false, env);
  ASSERT_TRUE(w.Update(kWeek, list.Week(kWeek)));
  EXPECT_NEAR(w.Stocks()[0].CurrentPrice, 10000, 1e-9);
  ASSERT_TRUE(w.Update(kWeek + 1));
  EXPECT_NEAR(w.Value().NetLiquidationValue, 10000, 1e-9);
  ASSERT_TRUE(w.Update(kWeek + 2, list.Week(kWeek + 2)));
  EXPECT_NEAR(w.Value().NetLiquidationValue, 11000, 1e-9);
  EXPECT_NEAR(w.Stocks()[0].N, 110, 1e-9);  // value over the close
  EXPECT_EQ(w.GetWalletStatistics().Transactions, 2);
}

}  // namespace
