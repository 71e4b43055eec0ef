// The weighting computation on workers: the setup-period check, the table
// it fills (the same from one and from two workers, and the same as the
// intervals optimised one after the other), and aborts.
#include "engine/WeightingFactors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

#include "WalletTestData.h"
#include "core/ActiveThreadList.h"
#include "engine/Optimize.h"
#include "support/ScopedEnv.h"
#include "support/TestUiBridge.h"

using namespace orv;
using namespace orvtest;

namespace {

constexpr int kWeeks = 41;  // kWeek .. kWeek + 40
constexpr int kStocks = 8;

struct TFakeLabel : IUiLabel {
  std::mutex Lock;
  std::vector<std::string> Texts;
  void SetText(const std::string& AText) override {
    std::lock_guard<std::mutex> g(Lock);
    Texts.push_back(AText);
  }
};

struct TFakeBar : IUiProgressBar {
  std::atomic<int> Max{0}, Val{0};
  std::atomic<bool> Hidden{false};
  std::function<void(int)> OnValue;
  void SetMax(int AMax) override { Max = AMax; }
  int Value() const override { return Val; }
  void SetValue(int AValue) override {
    Val = AValue;
    if (OnValue) OnValue(AValue);
  }
  void Hide() override { Hidden = true; }
};

class WeightingFactorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calendar(FIndex, kWeek + kWeeks + 5);
    for (int m = 0; m < kStocks; ++m)
      for (int i = 0; i <= kWeeks + 1; ++i)
        FQuotes.Price(m, kWeek + i,
                      40 + 7 * m + 6 * std::sin(0.9 * i + 1.3 * m) + 0.2 * i * (m % 3 - 1));
    // Setup period: 3 holding periods of 2 weeks from kWeek; back test from kWeek + 8.
    FPlan = Plan(4, 2, ttLong, 48000, kWeek + 8, kWeek + kWeeks - 1);
    FPlan.Risks.Weighting.IsSelected = true;
    FPlan.Risks.Weighting.StartDate = TTradeDate::Date(kWeek, 1);
    FPlan.Risks.Weighting.LearningPeriodHPs = 3;
    FPlan.Risks.Weighting.Threshold = 20;
    FPlan.Risks.Weighting.Criterion = tcReward;
    Select();
  }

  void Select(int AShortWeek = -1, int AShortSize = 0) {
    FList.Clear();
    FList.Initialize(kWeek, kWeek + kWeeks - 1, FPlan.Risks.PFSize);
    for (int i = 0; i < kWeeks; ++i) {
      std::vector<int> mems;
      for (int k = 0; k < 4; ++k)
        mems.push_back((i / 3 + 2 * k + (k > 1 ? (i / 5) % 2 : 0)) % kStocks);
      auto* p = new TPortfolio;
      const int size = kWeek + i == AShortWeek ? AShortSize : 4;
      for (int k = 0; k < size; ++k)
        p->Add(TPortfolioItem{-1, static_cast<TRank>(k),
                              static_cast<TMemID>(mems[static_cast<std::size_t>(k)])});
      FList.Add(p);
    }
    TPortfolioFinalize(FList, 2, false).Update(0);
    FInput.Plan = FPlan;
    FInput.Portfolios = &FList;
    FInput.Environment.Quotes = &FQuotes;
    FInput.Environment.Index = &FIndex;
    FInput.FirstWeek = FPlan.Backtest.StartWeek();
    FInput.LastWeek = kWeek + kWeeks - 1;
  }

  // Runs the whole computation into ARatios; answers the done event's result.
  bool Compute(TOWRatios& ARatios, int AThreads, std::shared_ptr<IUiLabel> ALabel = nullptr,
               std::shared_ptr<TFakeBar> ABar = nullptr,
               std::atomic<TWeightingFactors*>* AFactors = nullptr) {
    int calls = 0;
    bool result = false;
    TWeightingFactors factors(
        [&](bool AFinished, const std::string& AError) {
          result = AFinished, ++calls;
          FError = AError;
        },
        ARatios, FInput, ALabel, ABar, AThreads);
    if (AFactors) AFactors->store(&factors);
    factors.WaitAll();
    if (AFactors) AFactors->store(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(factors.Running());
    if (!factors.Aborted() && factors.Failure().empty()) {
      EXPECT_EQ(factors.Threads(), AThreads);
      EXPECT_EQ(factors.Intervals(), ARatios.Count());
    }
    FMessage = factors.Message();
    return result;
  }

  static void WaitNoThreads() {
    for (int i = 0; i < 500 && ActiveThreadList().Count() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(ActiveThreadList().Count(), 0);
  }

  TMemQuotes FQuotes;
  TSnP500 FIndex;
  TFGameplans FPlan;
  TPortfolioList FList;
  TBacktestInput FInput;
  std::string FMessage;
  std::string FError;  // the done event's
};

}  // namespace

TEST_F(WeightingFactorsTest, SetupPeriodMustHoldEveryPick) {
  TWeightingVerifyError error;
  EXPECT_TRUE(TWeightingFactors::PortfolioVerify(error, FPlan, FList));

  // One setup week (kWeek + 4 = s + 2 HP) with 3 of 4 picks.
  Select(kWeek + 4, 3);
  ASSERT_FALSE(TWeightingFactors::PortfolioVerify(error, FPlan, FList));
  EXPECT_EQ(error.Required, 4);
  EXPECT_EQ(error.Available, 3);
  // A week between the setup weeks does not count.
  Select(kWeek + 5, 0);
  EXPECT_TRUE(TWeightingFactors::PortfolioVerify(error, FPlan, FList));

  // A setup period that starts before the stored portfolios finds none.
  FPlan.Risks.Weighting.StartDate = TTradeDate::Date(kWeek - 10, 1);
  ASSERT_FALSE(TWeightingFactors::PortfolioVerify(error, FPlan, FList));
  EXPECT_EQ(error.Available, 0);
  // "Hold" reaches past every portfolio.
  FPlan.Risks.Weighting.StartDate = TTradeDate::Date(kWeek, 1);
  FPlan.Risks.HoldingInfinite = true;
  EXPECT_FALSE(TWeightingFactors::PortfolioVerify(error, FPlan, FList));

  EXPECT_EQ(TWeightingFactors::Error(TWeightingVerifyError{12, 9}),
            "Optimal weighting: the minimum number of picks in the setup period is 9.\n"
            "In setup period, portfolio size must be equal to sizing [12].");
}

TEST_F(WeightingFactorsTest, OneAndTwoWorkersFillTheSameTable) {
  TOWRatios one, two;
  auto label = std::make_shared<TFakeLabel>();
  auto bar = std::make_shared<TFakeBar>();
  ASSERT_TRUE(Compute(one, 1, label, bar));
  EXPECT_EQ(FMessage, "Optimizing.....done");
  EXPECT_EQ(label->Texts.front(), "Initializing weighting factors");
  EXPECT_NE(
      std::find(label->Texts.begin(), label->Texts.end(), "Initializing weighting factors done"),
      label->Texts.end());
  EXPECT_TRUE(bar->Hidden.load());
  ASSERT_TRUE(Compute(two, 2));
  WaitNoThreads();

  // Back test kWeek + 8 .. kWeek + 40 in 2-week intervals.
  EXPECT_EQ(one.FirstWeek, kWeek + 8);
  EXPECT_EQ(one.IntervalWeeks, 2);
  EXPECT_EQ(one.HoldingPeriod, 2);
  EXPECT_FLOAT_EQ(one.Threshold, 0.2f);
  ASSERT_EQ(one.Count(), 17);
  EXPECT_EQ(bar->Max.load(), 17);
  ASSERT_EQ(two.Count(), one.Count());

  // The same intervals optimised one after the other.
  TEWReference ref;
  ASSERT_TRUE(ref.Run(FInput));
  TOptimize opt(ref);
  bool anyMoved = false;
  for (int i = 0; i < one.Count(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(opt.Initialize(one.GetWeek(i)));
    opt.Optimize(one.GetWeek(i));
    opt.NormalizeRatios();
    ASSERT_EQ(one[i]->Count(), 4);
    ASSERT_EQ(two[i]->Count(), 4);
    float sum = 0;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ((*one[i])[k], opt.RankRatios()[static_cast<std::size_t>(k)]);
      EXPECT_EQ((*two[i])[k], (*one[i])[k]);
      sum += (*one[i])[k];
      anyMoved = anyMoved || std::fabs((*one[i])[k] - 1) > 0.01f;
    }
    EXPECT_NEAR(sum, 4, 1e-4);
  }
  EXPECT_TRUE(anyMoved);
}

TEST_F(WeightingFactorsTest, AbortWhileOptimizingLeavesNoTableAndNoWorker) {
  // Progress reaches this thread only while it waits, as in the window: the
  // abort below always finds the computation.
  TTestUiBridge bridge;
  TOWRatios ratios;
  auto label = std::make_shared<TFakeLabel>();
  auto bar = std::make_shared<TFakeBar>();
  std::atomic<TWeightingFactors*> factors{nullptr};
  // The first interval done stops the run, as the window's close button does.
  bar->OnValue = [&](int AValue) {
    TWeightingFactors* f = factors.load();
    if (AValue == 1 && f && f->Intervals() > 0) f->Abort();
  };
  EXPECT_FALSE(Compute(ratios, 2, label, bar, &factors));
  EXPECT_EQ(ratios.Count(), 0);
  EXPECT_EQ(label->Texts.back(), "Process cancelled by user aborted by user");
  EXPECT_NE(std::find(label->Texts.begin(), label->Texts.end(), "Process cancelled by user"),
            label->Texts.end());
  WaitNoThreads();

  // The next run clears the flag and finishes.
  bar->OnValue = nullptr;
  EXPECT_TRUE(Compute(ratios, 2));
  EXPECT_EQ(ratios.Count(), 17);
}

TEST_F(WeightingFactorsTest, AbortDuringTheReferenceStartsNoOptimisation) {
  TOWRatios ratios;
  auto bar = std::make_shared<TFakeBar>();
  // The reference reports its first holding period, then the program-wide
  // flag is raised.
  int maxima = 0;
  bar->OnValue = [&](int AValue) {
    if (AValue == 0) ++maxima;  // each phase starts its bar at 0
    if (AValue == 1 && maxima == 1) WeightingAbort().store(true);
  };
  EXPECT_FALSE(Compute(ratios, 2, nullptr, bar));
  EXPECT_EQ(maxima, 1);  // no optimisation phase
  EXPECT_EQ(ratios.Count(), 0);
  EXPECT_EQ(FMessage, "Initializing weighting factors aborted by user");
  WaitNoThreads();
}

// A worker that throws ends the computation as failed, never as done: the
// table is empty, the error reaches the done event and the message line, and
// the next computation runs normally.
TEST_F(WeightingFactorsTest, AFailingWorkerFailsTheComputation) {
  for (const char* point : {"weighting-reference", "weighting"}) {
    SCOPED_TRACE(point);
    TOWRatios ratios;
    {
      orvtest::TScopedEnv fail("ORVANDEL_TEST_WORKER_FAIL", point);
      EXPECT_FALSE(Compute(ratios, 2));
    }
    EXPECT_EQ(FError, std::string("test failure in ") + point);
    EXPECT_EQ(ratios.Count(), 0);
    EXPECT_NE(FMessage.find("failed: test failure in"), std::string::npos) << FMessage;
    WaitNoThreads();
    EXPECT_TRUE(Compute(ratios, 2));
    EXPECT_EQ(FError, "");
    EXPECT_EQ(ratios.Count(), 17);
  }
}
