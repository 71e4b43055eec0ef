// A whole back test through the store: quotes written and loaded, weekly
// portfolios selected, then every wallet curve, the worst run and the market
// timing on worker threads. Every figure must come out finite.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "QuotesTestDb.h"
#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "engine/WalletSeries.h"
#include "marketdata/CalendarFixture.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabaseFixture.h"
#include "support/TestUiBridge.h"

using namespace orv;
using orvtest::TStockWeeks;

namespace {

// Weeks kFirst through kFirst + 119 carry quotes.
constexpr int kFirst = 1000, kWeeks = 120;

// 16 stocks with their own trends and swings; one splits 2:1, one pays
// dividends, one has a gap of weeks without values and one collapses.
std::vector<TStockWeeks> Universe() {
  // Each stock trends at 0.004 x (s % 5 - 2) per week, with a 15 % sine wave on top. For s = 0, i
  // = 0 the price is 20 x 1 x (1 + 0) = 20.
  std::vector<TStockWeeks> out;
  for (int s = 0; s < 16; ++s) {
    TStockWeeks st{"S" + std::to_string(10 + s), kFirst, {}};
    double split = 1, div = 0;
    for (int i = 0; i < kWeeks; ++i) {
      double p =
          (20 + 3 * s) * std::exp(0.004 * (s % 5 - 2) * i) * (1 + 0.15 * std::sin(0.3 * i + s));
      // From week 60 stock 3 has a split factor of 2, so its first price value is half of the
      // second.
      if (s == 3 && i >= 60) split = 2;
      // Stock 5 gains 0.4 of dividend every 13 weeks, including week 0; the total builds up over
      // time.
      if (s == 5 && i % 13 == 0) div += 0.4;
      // After week 80 stock 9 trades at 1 % of its curve.
      if (s == 9 && i > 80) p *= 0.01;
      TShareWeekData w;
      // Weeks 40 to 43 of stock 7 are flagged as missing both their first and their last day.
      w.WeekStatus = s == 7 && i >= 40 && i < 44 ? (wfNoLastDay | wfNoFirstDay) : 0;
      w.ADTL = 50;
      w.MAR = 1;
      // Monday is 0.5 % below Friday. The split and dividend values go in both entries.
      w.ShareValue[LTDoW] = {p / split, p, split, div};
      w.ShareValue[FTDoW] = {p / split * 0.995, p * 0.995, split, div};
      st.Weeks.push_back(w);
    }
    out.push_back(st);
  }
  return out;
}

class WalletBacktest : public orvtest::PMDatabaseTest {};

TEST_F(WalletBacktest, EveryCurveAndAnalysisIsFinite) {
  orvtest::TTestUiBridge bridge;
  const auto stocks = Universe();
  // The quotes must survive a write and reload through the store before any selection runs.
  orvtest::WriteQuotes(Db(), stocks, kFirst + kWeeks);
  TQuotesManager quotes(nullptr);
  quotes.Initialize(&Db());
  ASSERT_TRUE(quotes.Load()) << quotes.LoadError();
  std::vector<TTradeDate> days;
  // The calendar starts ten weeks before the first quoted week and covers all quoted weeks, five
  // days each.
  for (int w = kFirst - 10; w < kFirst + kWeeks; ++w)
    for (int d = 1; d <= 5; ++d)
      days.push_back(TTradeDate::Date(static_cast<std::uint16_t>(w), static_cast<std::uint8_t>(d)));
  TSnP500 index;
  index.Assign(orvtest::CalendarOf(days));

  // All selection rules are switched off except survival turns (short 4, no fallers). That leaves
  // six-stock portfolios held four weeks, with the worst run on, and a backtest starting on the
  // Monday of week kFirst + 6.
  TFGameplans plan = TFGameplans::Defaults(TTradeDate::Date(kFirst + kWeeks - 1, 5));
  for (TKovoSelectValues* r :
       {&plan.Rules.ADTL, &plan.Rules.USP, &plan.Rules.ASP, &plan.Rules.MAR, &plan.Rules.TREND})
    r->IsSelected = false;
  plan.Rules.SurvivalTurns.IsSelected = true;
  plan.Rules.SurvivalTurns.Fallers = false;
  plan.Rules.SurvivalTurns.Short = 4;
  plan.Risks.PFSize = 6;
  plan.Risks.HoldingPeriodWeeks = 4;
  plan.WorstRun.IsSelected = true;
  plan.Backtest.Start_Date = TTradeDate::Date(kFirst + 6, 1);
  plan.Backtest.End_Date = TTradeDate::Date(kFirst + kWeeks - 1, 5);
  TWatchList all;
  // The watchlist holds all 16 stocks by the ids the quotes manager gave them.
  for (const TStockWeeks& s : stocks) all.Add(static_cast<TMemID>(quotes.GetSymbolID(s.Symbol)));
  TPortfolioHandler handler(quotes, index, &Db());
  // An empty string from InitializePortfolios means the weekly portfolios were built.
  ASSERT_EQ(handler.InitializePortfolios(plan, &all), "");

  const TQuotesDayValues values(quotes);
  TBacktestInput input;
  input.Plan = plan;
  input.Portfolios = &handler.Portfolios();
  // The wallets value at day prices from the loaded quotes and pay 4.95 per transaction and 15
  // dividend tax.
  input.Environment = {&values, &index, TFBroker::Defaults()};
  input.Environment.Broker.TransactionCosts = 4.95f;
  input.Environment.Broker.DividendTax = 15;
  input.FirstWeek = handler.Backtest_StartWeek();
  input.LastWeek = handler.Backtest_EndWeek();

  // Each trade direction runs the full set of curves, the worst run and the market timing.
  for (TTrade trade : {ttLong, ttShort, ttLongShort}) {
    SCOPED_TRACE(int(trade));
    input.Plan.Risks.Trade = trade;
    TWalletSeries series;
    // Indexes 0 and 5 are the two Friday curves, which the first-trade check below relies on.
    const TCurve curves[] = {tcCompFridayEW,      tcCompMondayEW,      tcCompPW,
                             tcConstMondayCashEW, tcConstMondayCashPW, tcConstFridayCashEW};
    std::vector<TWalletPoint> points[6];
    for (int i = 0; i < 6; ++i)
      series.CurveList().Add(TCurveParam::CreateRec(curves[i], nullptr, nullptr), &points[i]);
    std::vector<TWalletStatistics> got;
    // The callback receives every curve's statistics in the order the curves were added.
    ASSERT_TRUE(series.Calculate(
        [&](const TCurvelist& L) {
          for (auto& d : L) got.push_back(d.Statistics);
        },
        input, tmDefault));
    series.WaitAll();
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      const TWalletStatistics& s = got[i];
      const TCurveStatistics& c = s.Curve;
      for (double v : {s.FinalCapital, s.CAGR, s.EAR, double(c.YTD), double(c.HpTD),
                       double(c.PickingAccuracy), double(c.AveragePortfolioSize),
                       double(c.StockTurnover), double(c.PortfolioWinRatio), c.RiskReward.Risk(),
                       c.RiskReward.Reward(), c.RiskReward.MAR(), double(c.DrawDownConstWK)})
        EXPECT_TRUE(std::isfinite(v));
      EXPECT_GT(s.Transactions, 0);
      EXPECT_GT(c.AveragePortfolioSize, 0);
      // Friday curves first trade on the Friday of week kFirst + 6; the other curves trade on the
      // Monday of the following week.
      const bool friday = i == 0 || i == 5;
      EXPECT_EQ(s.FirstTrade,
                friday ? TTradeDate::Date(kFirst + 6, 5) : TTradeDate::Date(kFirst + 7, 1));
      ASSERT_FALSE(points[i].empty());
      for (const TWalletPoint& p : points[i])
        ASSERT_TRUE(std::isfinite(p.Invest) && std::isfinite(p.Cash));
    }
    TWorstrunData worst;
    bool done = false;
    // The worst run and the market timing start together and are both awaited by the second
    // WaitAll.
    ASSERT_TRUE(series.CalculateRiskReward(
        [&](const TWorstrunData& D, const std::string&) {
          worst = D;
          done = true;
        },
        input, tmDefault, TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr)));
    TMarketTimingList timing;
    timing.Initialize(input.Plan);
    bool timed = false;
    ASSERT_TRUE(series.CalculateMarketTiming(
        [&](const TMarketTimingList&, const std::string&) { timed = true; }, timing, input,
        TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr)));
    series.WaitAll();
    ASSERT_TRUE(done && timed);
    // The default run starts in the backtest's first week.
    EXPECT_EQ(worst[rrDefault].Week(), kFirst + 6);
    for (const TRiskReward& r : worst)
      EXPECT_TRUE(std::isfinite(r.Reward()) && std::isfinite(r.Risk()));
    // The timing list has 52 items, the cap also seen in the MarketTiming test.
    EXPECT_EQ(timing.Count(), 52);
    for (const TMarketTimingItem& it : timing) EXPECT_TRUE(std::isfinite(it.RiskReward.MAR()));
  }
}

}  // namespace
