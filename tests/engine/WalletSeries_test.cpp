// Curve runs, the worst run and the market timing on worker threads, checked
// against the same wallets run one after the other.
#include "engine/WalletSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "WalletTestData.h"
#include "core/ActiveThreadList.h"
#include "support/ScopedEnv.h"
#include "support/TestUiBridge.h"

using namespace orv;
using namespace orvtest;

namespace {

constexpr int kWeeks = 41;  // kWeek .. kWeek + 40
// Picks are stock indexes 0 to 5.
constexpr int kStocks = 6;

class WalletSeriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The calendar reaches five weeks past the span. Prices cover weeks kWeek to kWeek + 42, past
    // the last Friday, because Monday curves value the week after. For m = 0, i = 0 the price is
    // 50; the trend term is -0.3, 0 or +0.3 per week by m % 3.
    Calendar(FIndex, kWeek + kWeeks + 5);
    // Prices that wander differently for every stock.
    for (int m = 0; m < kStocks; ++m)
      for (int i = 0; i <= kWeeks + 1; ++i)
        FQuotes.Price(m, kWeek + i,
                      50 + 10 * m + 8 * std::sin(0.7 * i + m) + 0.3 * i * (m % 3 - 1));
    FInput.Environment.Quotes = &FQuotes;
    FInput.Environment.Index = &FIndex;
    // A cost of 2 per transaction makes trading visible in the wallet results.
    FInput.Environment.Broker.TransactionCosts = 2;
  }

  // Weekly portfolios of three stocks that rotate, linked for every start.
  void Select(const TFGameplans& APlan) {
    // One portfolio slot per week, kWeek through kWeek + 40.
    FList.Initialize(kWeek, kWeek + kWeeks - 1, 0);
    // Three picks per week: week 0 holds {0, 1, 3} and week 6 holds {0, 4, 5}.
    for (int i = 0; i < kWeeks; ++i)
      FList.Add(Picks({i % kStocks, (i / 2 + 1) % kStocks, (i / 3 + 3) % kStocks}));
    // The holding period is clamped to at least 1, so the finalize loop always has a step and
    // covers at least one start offset.
    const int hp = std::max(1, static_cast<int>(APlan.Risks.HoldingPeriod()));
    // Each start offset below the holding period (but no more than kWeeks) is finalized, so a run
    // may begin at any of them.
    TPortfolioFinalize f(FList, hp, false);
    for (int s = 0; s < std::min(hp, kWeeks); ++s) f.Update(s);
    FInput.Plan = APlan;
    FInput.Portfolios = &FList;
  }

  // The wallet of one curve run sequentially from AFirst (every week valued).
  std::unique_ptr<TWallet> Sequential(TCurve ACurve, int AFirst, int AHP, bool AValueBetween = true,
                                      bool ADefault = true) {
    // Rebalancing weeks are those where (k - AFirst) is a multiple of AHP; they pass that week's
    // portfolio, and other weeks are only valued. With AValueBetween false the loop steps by AHP,
    // so only rebalancing weeks are visited. The loop stops at the first failed update.
    auto w =
        std::make_unique<TWallet>(FInput.Plan, TCurveParam::CreateRec(ACurve, nullptr, nullptr),
                                  tmDefault, ADefault, FInput.Environment);
    for (int k = AFirst; k <= FInput.EndWeek(); k += AValueBetween ? 1 : AHP) {
      const bool ok = (k - AFirst) % AHP == 0 ? w->Update(k, FList.Week(k)) : w->Update(k);
      if (!ok) break;
    }
    return w;
  }

  // Weeks must match exactly; risk and reward may differ only within the tolerance of
  // EXPECT_DOUBLE_EQ.
  static void ExpectSame(const TRiskReward& A, const TRiskReward& B) {
    EXPECT_EQ(A.Week(), B.Week());
    EXPECT_DOUBLE_EQ(A.Risk(), B.Risk());
    EXPECT_DOUBLE_EQ(A.Reward(), B.Reward());
  }

  // Polls the worker list for up to 500 x 2 ms, about one second, so a worker still finishing does
  // not fail the test at once.
  static void WaitNoThreads() {
    for (int i = 0; i < 500 && ActiveThreadList().Count() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(ActiveThreadList().Count(), 0);
  }

  TTestUiBridge FBridge;
  TMemQuotes FQuotes;
  TSnP500 FIndex;
  TPortfolioList FList;
  TBacktestInput FInput;
};

TEST_F(WalletSeriesTest, CurvesRunOnePerWorkerAndReportOnce) {
  // Holding period 4, the same 4 passed to Sequential below.
  Select(Plan(3, 4, ttLong, 48000, kWeek, kWeek + 40));
  TWalletSeries series;
  const TCurve curves[] = {tcCompFridayEW, tcCompMondayEW, tcConstMondayCashEW,
                           tcConstFridayCashEW};
  std::vector<TWalletPoint> points[4];
  TPointSeries invest, cash;
  // Only the third curve also fills the cash and invest point series.
  for (int i = 0; i < 4; ++i)
    series.CurveList().Add(
        TCurveParam::CreateRec(curves[i], i == 2 ? &cash : nullptr, i == 2 ? &invest : nullptr),
        &points[i]);
  EXPECT_EQ(series.CurveList()[0].kind, tkCompound);
  EXPECT_EQ(series.CurveList()[2].kind, tkConstant);
  int calls = 0;
  std::vector<TWalletStatistics> got;
  // The report arrives once, on the UI thread, and the curve list is empty afterwards.
  ASSERT_TRUE(series.Calculate(
      [&](const TCurvelist& AList) {
        EXPECT_TRUE(UiBridge().IsUiThread());
        ++calls;
        for (const TCurveData& d : AList) got.push_back(d.Statistics);
      },
      FInput, tmDefault));
  series.WaitAll();
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(series.CurveList().Count(), 0);
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Each threaded curve must equal the same curve run sequentially from kWeek.
    auto w = Sequential(curves[i], kWeek, 4);
    const TWalletStatistics e = w->GetWalletStatistics();
    ExpectSame(got[i].Curve.RiskReward, e.Curve.RiskReward);
    EXPECT_DOUBLE_EQ(got[i].FinalCapital, e.FinalCapital);
    EXPECT_EQ(got[i].Transactions, e.Transactions);
    ASSERT_FALSE(points[i].empty());
    EXPECT_EQ(points[i].front().Week, kWeek);
    EXPECT_EQ(points[i].back().Week, kWeek + 40);
    // The first two, compound, curves record net liquidation value divided by the 48000 starting
    // capital; the constant curves record it unscaled.
    const double scale = i < 2 ? 48000 : 1;
    EXPECT_DOUBLE_EQ(points[i].back().Invest, w->Value().NetLiquidationValue / scale);
    EXPECT_TRUE(std::isfinite(e.Curve.YTD));
  }
  // One point per week for 41 weeks.
  EXPECT_EQ(invest.Count(), 41);
  EXPECT_EQ(cash.Count(), 41);
  EXPECT_EQ(invest[0].X, TTradeDate::Date(kWeek + 1, 1).Days);  // Monday curve: next Monday
  WaitNoThreads();
}

TEST_F(WalletSeriesTest, HoldRebalancesOnlyInTheFirstWeek) {
  // With infinite holding, the three stocks bought in the first week are never traded again, which
  // gives 3 transactions.
  TFGameplans plan = Plan(3, 1, ttLong, 48000, kWeek, kWeek + 40);
  plan.Risks.HoldingInfinite = true;
  Select(plan);
  TWalletSeries series;
  std::vector<TWalletPoint> points;
  series.CurveList().Add(TCurveParam::CreateRec(tcCompFridayEW, nullptr, nullptr), &points);
  TWalletStatistics st;
  ASSERT_TRUE(
      series.Calculate([&](const TCurvelist& L) { st = L[0].Statistics; }, FInput, tmDefault));
  series.WaitAll();
  EXPECT_EQ(st.Transactions, 3);
  EXPECT_EQ(st.LastTrade, TTradeDate());  // never a second rebalancing
  EXPECT_EQ(points.size(), 41u);
  WaitNoThreads();
}

TEST_F(WalletSeriesTest, WorstRunOverEveryStartOffset) {
  // Holding period 4 gives four start offsets for the worst run.
  Select(Plan(3, 4, ttLong, 48000, kWeek, kWeek + 40));
  TWalletSeries series;
  series.SetThreadLimit(8);
  TWorstrunData data;
  int calls = 0;
  const TCurveParam curve = TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr);
  ASSERT_TRUE(series.CalculateRiskReward(
      [&](const TWorstrunData& D, const std::string&) {
        ++calls;
        data = D;
      },
      FInput, tmDefault, curve));
  // The limit of 8 is cut to the 4 start offsets.
  EXPECT_EQ(series.NrOfWorstrunThreads(), 4);  // never more than the holding period
  // A second start while the first run is active is refused.
  EXPECT_FALSE(series.CalculateRiskReward([](const TWorstrunData&, const std::string&) {}, FInput,
                                          tmDefault, curve));
  series.WaitAll();
  ASSERT_EQ(calls, 1);
  EXPECT_FALSE(series.RiskRewardActive());

  std::vector<TRiskReward> runs;
  // One sequential run per start offset, kWeek through kWeek + 3.
  for (int k = 0; k < 4; ++k)
    runs.push_back(Sequential(tcConstMondayCashEW, kWeek + k, 4)->GetRiskReward());
  ExpectSame(data[rrDefault], runs[0]);
  EXPECT_EQ(data[rrDefault].Week(), kWeek);
  // Criterion MAR: the largest drawdown per growth is the worst.
  auto ratio = [](const TRiskReward& R) { return R.RiskRewardRatio(); };
  const auto worst = std::max_element(runs.begin(), runs.end(),
                                      [&](auto& a, auto& b) { return ratio(a) < ratio(b); });
  const auto best = std::min_element(runs.begin(), runs.end(),
                                     [&](auto& a, auto& b) { return ratio(a) < ratio(b); });
  // Worst is the largest risk/reward ratio and best is the smallest.
  EXPECT_DOUBLE_EQ(ratio(data[rrWorst]), ratio(*worst));
  EXPECT_DOUBLE_EQ(ratio(data[rrBest]), ratio(*best));
  WaitNoThreads();
}

// A worker that throws: its curve reports the error with no statistics while
// the others report theirs; a failed worst run or market timing reports the
// error once, with no worst or best run taken from cleared items.
TEST_F(WalletSeriesTest, FailedWorkersReportTheirError) {
  Select(Plan(3, 4, ttLong, 48000, kWeek, kWeek + 40));
  TWalletSeries series;
  std::vector<TWalletPoint> points[2];
  series.CurveList().Add(TCurveParam::CreateRec(tcCompFridayEW, nullptr, nullptr), &points[0]);
  series.CurveList().Add(TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr), &points[1]);
  std::vector<TCurveData> got;
  std::string worst, timing;
  int worstCalls = 0, timingCalls = 0;
  // Non-zero weeks make the check below prove that a failed run reports cleared items.
  TWorstrunData data{TRiskReward(1, 2, 3), TRiskReward(1, 2, 3), TRiskReward(1, 2, 3)};
  TMarketTimingList list;
  list.Initialize(FInput.Plan);
  // More than two items, so a partial fill would be visible.
  ASSERT_GT(list.Count(), 2);
  {
    // The environment value names the worker that throws; here it is the second curve. The value
    // is restored when the block ends.
    TScopedEnv fail("ORVANDEL_TEST_WORKER_FAIL", "curve5");
    ASSERT_TRUE(series.Calculate([&](const TCurvelist& L) { got.assign(L.begin(), L.end()); },
                                 FInput, tmDefault));
    series.WaitAll();
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].Valid());
  EXPECT_GT(got[0].Statistics.FinalCapital, 0);
  EXPECT_FALSE(got[1].Valid());
  EXPECT_EQ(got[1].Error, "test failure in curve5");
  // The failure text is "Curve", the long name, "could not be computed:", then the error.
  EXPECT_EQ(CurveFailureText(got[1]), std::string("Curve ") + CurveLongName(tcConstMondayCashEW) +
                                          " could not be computed: test failure in curve5");
  EXPECT_EQ(got[1].Statistics.FinalCapital, 0);
  {
    TScopedEnv fail("ORVANDEL_TEST_WORKER_FAIL", "worstrun");
    ASSERT_TRUE(series.CalculateRiskReward(
        [&](const TWorstrunData& D, const std::string& AError) {
          ++worstCalls;
          data = D;
          worst = AError;
        },
        FInput, tmDefault, TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr)));
    series.WaitAll();
  }
  EXPECT_EQ(worstCalls, 1);
  EXPECT_EQ(worst, "test failure in worstrun");
  // All three items come back with week 0, not the preset weeks.
  for (const TRiskReward& r : data) EXPECT_EQ(r.Week(), 0);
  {
    TScopedEnv fail("ORVANDEL_TEST_WORKER_FAIL", "timing");
    ASSERT_TRUE(series.CalculateMarketTiming(
        [&](const TMarketTimingList&, const std::string& AError) {
          ++timingCalls;
          timing = AError;
        },
        list, FInput, TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr)));
    series.WaitAll();
  }
  EXPECT_EQ(timingCalls, 1);
  EXPECT_EQ(timing, "test failure in timing");
  // No item is marked computed after the failed timing run.
  for (const TMarketTimingItem& it : list) EXPECT_FALSE(it.Computed);

  // Without the failure the next runs report no error.
  ASSERT_TRUE(series.CalculateRiskReward(
      [&](const TWorstrunData&, const std::string& AError) { worst = AError; }, FInput, tmDefault,
      TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr)));
  series.WaitAll();
  EXPECT_EQ(worst, "");
  WaitNoThreads();
}

TEST_F(WalletSeriesTest, WorstRunNeedsMoreThanOneWeek) {
  // Holding period 1 leaves no second start offset, so the worst run is refused without starting
  // threads. FAIL inside the callback proves it is never called.
  Select(Plan(3, 1, ttLong, 48000, kWeek, kWeek + 40));
  TWalletSeries series;
  EXPECT_FALSE(series.CalculateRiskReward(
      [](const TWorstrunData&, const std::string&) { FAIL(); }, FInput, tmDefault,
      TCurveParam::CreateRec(tcCompFridayEW, nullptr, nullptr)));
  EXPECT_FALSE(series.RiskRewardActive());
  EXPECT_EQ(ActiveThreadList().Count(), 0);
}

TEST_F(WalletSeriesTest, WorstWeekAloneRunsCurveZero) {
  Select(Plan(3, 4, ttLong, 48000, kWeek, kWeek + 40));
  TWalletSeries series;
  std::vector<TWalletPoint> p0, p1;
  series.CurveList().Add(TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr), &p0);
  series.CurveList().Add(TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr), &p1);
  int calls = 0;
  TWalletStatistics s0, s1;
  ASSERT_TRUE(series.Calculate(
      [&](const TCurvelist& L) {
        ++calls;
        s0 = L[0].Statistics;
        s1 = L[1].Statistics;
      },
      FInput, tmDefault, kWeek + 2, 0));
  series.WaitAll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(p0.front().Week, kWeek + 2);
  EXPECT_TRUE(p1.empty());
  EXPECT_EQ(s0.Curve.RiskReward.Week(), kWeek + 2);
  EXPECT_FALSE(s1.FirstTrade.IsValid());
  // A worst/best pair needs exactly two curves.
  series.CurveList().Add(TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr));
  // Three curves with a worst and a best week are refused.
  EXPECT_FALSE(series.Calculate([](const TCurvelist&) {}, FInput, tmDefault, kWeek + 2, kWeek + 3));
  series.CurveList().Clear();
  // An empty curve list is refused as well.
  EXPECT_FALSE(series.Calculate([](const TCurvelist&) {}, FInput, tmDefault));
  WaitNoThreads();
}

TEST_F(WalletSeriesTest, AbortedRunReportsNothing) {
  Select(Plan(3, 4, ttLong, 48000, kWeek, kWeek + 40));
  TWalletSeries series;
  std::vector<TWalletPoint> points;
  series.CurveList().Add(TCurveParam::CreateRec(tcCompFridayEW, nullptr, nullptr), &points);
  // With the abort flag set before the start, both calls still return true but no callback fires
  // and no points are written.
  WalletAbort().store(true);
  bool called = false;
  EXPECT_TRUE(series.Calculate([&](const TCurvelist&) { called = true; }, FInput, tmDefault));
  TMarketTimingList items;
  items.Initialize(FInput.Plan);
  EXPECT_TRUE(series.CalculateMarketTiming(
      [&](const TMarketTimingList&, const std::string&) { called = true; }, items, FInput,
      TCurveParam::CreateRec(tcCompFridayEW, nullptr, nullptr)));
  series.WaitAll();
  // The flag is global, so it is cleared after WaitAll to keep later tests from aborting.
  WalletAbort().store(false);
  EXPECT_FALSE(called);
  EXPECT_TRUE(points.empty());
  EXPECT_FALSE(series.ThreadsRunning());
  EXPECT_FALSE(series.MarketTimingActive());
  WaitNoThreads();
}

TEST(MarketTiming, ItemsAfterTheWeightingSetup) {
  // Plan from week 1000 to 1500, holding period 4.
  TFGameplans plan = Plan(12, 4, ttLong, 48000, 1000, 1500);
  plan.Risks.Weighting.IsSelected = true;
  plan.Risks.Weighting.StartDate = TTradeDate::Date(1200, 2);
  plan.Risks.Weighting.LearningPeriodHPs = 9;
  const TMarketTimingWeeks mt = MarketTimingWeeks(plan);
  // With weighting on, items start at the weighting start and step by the learning period of 9.
  EXPECT_EQ(mt.FirstWeek, 1200);
  EXPECT_EQ(mt.Step, 9);
  EXPECT_EQ(mt.Count, 27);  // min(300 div 11, 52)
  TMarketTimingList list;
  list.Initialize(plan);
  ASSERT_EQ(list.Count(), 27);
  // list[2] has HP 3 and week 1200 + 9 x 3 = 1227; list[0] is at 1200 + 9 = 1209.
  EXPECT_EQ(list[2].HP, 3);
  EXPECT_EQ(list[2].RiskReward.Week(), 1227);
  EXPECT_EQ(list[0].RiskReward.Week(), 1209);

  plan.Risks.Weighting.IsSelected = false;
  list.Initialize(plan);
  EXPECT_EQ(list.Count(), 52);  // min(500 div 2, 52)
  // Without weighting the last item sits at the plan start, week 1000.
  EXPECT_EQ(list[51].RiskReward.Week(), 1000);
  // An end inside the first week leaves no room for any item.
  plan.Backtest.End_Date = TTradeDate::Date(1000, 5);
  list.Initialize(plan);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(WalletSeriesTest, MarketTimingSameOnOneAndManyWorkers) {
  Select(Plan(3, 4, ttLong, 48000, kWeek, kWeek + 40));
  const TCurveParam curve = TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr);
  TMarketTimingList one, many;
  one.Initialize(FInput.Plan);
  many.Initialize(FInput.Plan);
  ASSERT_EQ(one.Count(), 20);  // 40 div 2
  // The same items run on one worker and on four; the results must be identical.
  for (auto* list : {&one, &many}) {
    TWalletSeries series;
    series.SetThreadLimit(list == &one ? 1 : 4);
    int calls = 0;
    ASSERT_TRUE(series.CalculateMarketTiming(
        [&](const TMarketTimingList&, const std::string&) { ++calls; }, *list, FInput, curve));
    EXPECT_EQ(series.NrOfHPReturnThreads(), list == &one ? 1 : 4);
    series.WaitAll();
    EXPECT_EQ(calls, 1);
  }
  for (int i = 0; i < one.Count(); ++i) {
    SCOPED_TRACE(i);
    ExpectSame(one[i].RiskReward, many[i].RiskReward);
    const int hp = one[i].HP;
    // Each item must also equal a sequential run from kWeek with that item's holding period,
    // valued only on rebalancing weeks and with the last flag false.
    ExpectSame(one[i].RiskReward,
               Sequential(tcConstMondayCashEW, kWeek, hp, false, false)->GetRiskReward());
  }
  WaitNoThreads();
}

TEST(RiskRewardList, WorstFirstBestLast) {
  TRiskRewardList list;
  list.Add(TRiskReward(-10, 20, 1));  // ratio 0.5
  list.Add(TRiskReward(-30, 10, 2));  // ratio 3
  list.Add(TRiskReward(-5, 0, 3));    // ratio infinite
  list.Add(TRiskReward(-2, 40, 4));   // ratio 0.05
  const struct {
    TOptimizeCriterion Criterion;
    int First, Last;
  } cases[] = {{tcReward, 3, 4}, {tcRisk, 2, 4}, {tcRiskReward, 3, 4}};
  for (auto& c : cases) {
    SCOPED_TRACE(int(c.Criterion));
    list.Sort(c.Criterion);
    EXPECT_EQ(list[0].Week(), c.First);
    EXPECT_EQ(list[3].Week(), c.Last);
  }
}

}  // namespace

// The analyses are idle before they report (the receiver may start the next
// one), yet a waiter must not return while a report is still running.
TEST_F(WalletSeriesTest, WaitAllWaitsForASlowReport) {
  Select(Plan(3, 4, ttLong, 48000, kWeek, kWeek + 40));
  const TCurveParam curve = TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr);
  // The report sleeps 150 ms before setting the flag, so a WaitAll that returned early would see
  // false.
  const auto slowly = [](std::atomic<bool>& AFlag) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    AFlag = true;
  };
  {
    TWalletSeries series;
    std::atomic<bool> reported{false};
    ASSERT_TRUE(series.CalculateRiskReward(
        [&](const TWorstrunData&, const std::string&) { slowly(reported); }, FInput, tmDefault,
        curve));
    series.WaitAll();
    EXPECT_TRUE(reported);
  }
  {
    TWalletSeries series;
    TMarketTimingList list;
    list.Initialize(FInput.Plan);
    std::atomic<bool> reported{false};
    ASSERT_TRUE(series.CalculateMarketTiming(
        [&](const TMarketTimingList&, const std::string&) { slowly(reported); }, list, FInput,
        curve));
    series.WaitAll();
    EXPECT_TRUE(reported);
  }
  WaitNoThreads();
}
