// Sweeps on the trending-stocks market: the grid and its values, the checks
// that refuse a grid, and runs that must not depend on the thread count or
// the sharding, that report invalid variants and keep what a stop completed.
#include "analysis/Sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analysis/BacktestRun.h"
#include "analysis/CustomPerformance.h"
#include "engine/Quotes.h"
#include "engine/TrendingStocks.h"
#include "engine/WalletSeries.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/TestEnv.h"
#include "support/TrendPlan.h"

using namespace orv;

namespace {

// The trending-stocks data starts at week 100 and spans 40 weeks; plans and split dates below lie
// inside that range.
constexpr int kSweepFirst = 100, kSweepWeeks = 40;

// SweepValues reads a comma list or a FROM:TO:STEP range. A range stops at the last step that does
// not pass TO (4:12:3 ends at 10 because 13 would pass 12) and counts down with a negative step.
// Values are printed in full precision, so 0.1:0.3:0.1 ends with 0.30000000000000004.
TEST(SweepGridTest, ValuesFromListsAndRanges) {
  struct Case {
    const char* Text;
    std::vector<std::string> Values;
  };
  const Case cases[] = {
      {"1,2,3", {"1", "2", "3"}},           {"ttLong,ttShort", {"ttLong", "ttShort"}},
      {"4:13:3", {"4", "7", "10", "13"}},   {"4:12:3", {"4", "7", "10"}},  // TO is not on a step
      {"10:4:-3", {"10", "7", "4"}},        {"7:7:1", {"7"}},
      {"0.5:1:0.25", {"0.5", "0.75", "1"}}, {"0.1:0.3:0.1", {"0.1", "0.2", "0.30000000000000004"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SweepValues("K", c.Text), c.Values) << c.Text;

  // Each of these throws ESweep: an empty text, empty items, a zero step, a step pointing away
  // from TO, two or four range parts, and a part that is not a number.
  for (const char* bad : {"", "1,,2", "1,", "1:5:0", "5:1:1", "1:5", "1:5:1:2", "a:5:1", "0:1:0.0"})
    EXPECT_THROW(SweepValues("Risks.PFSize", bad), ESweep) << bad;
  // The third argument caps the number of values; 1000 values over a cap of 100 throws, naming the
  // key.
  try {
    SweepValues("Risks.PFSize", "1:1000:1", 100);
    FAIL() << "a range above the limit was taken";
  } catch (const ESweep& e) {
    EXPECT_NE(std::string(e.what()).find("Risks.PFSize"), std::string::npos) << e.what();
  }
}

// Count is the product of the value counts: 1 with no parameters, 0 once any parameter has none.
// Variants count like digits with the last key fastest, so variant 3 of a 2 x 3 grid is 1 * 3 + 0,
// giving ("2", "x").
TEST(SweepGridTest, VariantsCountAndOrderTheLastKeyFastest) {
  TSweepGrid grid;
  EXPECT_EQ(grid.Count(), 1);
  grid.Parameters = {{"A", {"1", "2"}}, {"B", {"x", "y", "z"}}};
  EXPECT_EQ(grid.Count(), 6);
  EXPECT_EQ(grid.Values(0), (std::vector<std::string>{"1", "x"}));
  EXPECT_EQ(grid.Values(2), (std::vector<std::string>{"1", "z"}));
  EXPECT_EQ(grid.Values(3), (std::vector<std::string>{"2", "x"}));
  EXPECT_EQ(grid.Values(5), (std::vector<std::string>{"2", "z"}));
  grid.Parameters.push_back({"C", {}});
  EXPECT_EQ(grid.Count(), 0);
  // Never wraps around.
  TSweepGrid huge;
  for (int i = 0; i < 8; ++i) huge.Parameters.push_back({"K", std::vector<std::string>(1000, "1")});
  EXPECT_EQ(huge.Count(), std::numeric_limits<std::int64_t>::max());
}

class SweepTest : public ::testing::Test {
 protected:
  // Each test gets a new database file. Execute is expected to report deInitialized for it, and
  // the trending stocks, eight companies S0..S7 and the "All" watch list are written before the
  // index and quotes load from it.
  void SetUp() override {
    ASSERT_EQ(TKovoTables::Execute(FPath, false), TKovoTableError::deInitialized);
    FDb = std::make_unique<TPMDatabase>(FPath);
    orvtest::WriteTrendingStocks(*FDb, kSweepFirst, kSweepWeeks);
    TSymbolSortList all;
    for (int i = 0; i < 8; ++i) all.Add("S" + std::to_string(i));
    FDb->CompaniesAdd(all);
    FDb->WatchlistSave("All", all);
    FIndex.Load(*FDb);
    FQuotes = std::make_unique<TQuotesManager>(FDb.get());
    ASSERT_TRUE(FQuotes->Load()) << FQuotes->LoadError();
  }

  // Trend-following over every stock, 4 picks held 2 weeks.
  TFGameplans Plan() const {
    TFGameplans p = orvtest::TrendFollowingPlan(*FDb, "sweep", kSweepFirst, kSweepWeeks);
    p.Risks.PFSize = 4;
    p.Risks.HoldingPeriodWeeks = 2;
    p.Backtest.InitialCapital = 40000;
    return p;
  }

  // The settings come from SweepSettingsFor on this database, quotes and plan, with the curves cut
  // to two to keep runs short.
  TSweepSettings Settings(const TFGameplans& APlan) {
    TSweepSettings s = SweepSettingsFor(*FDb, *FQuotes, APlan);
    s.Curves = {tcCompFridayEW, tcConstMondayCashEW};
    return s;
  }

  // Three values for each of two keys give 9 variants.
  static TSweepGrid Grid() {
    return {{{"Risks.HoldingPeriod", {"1", "2", "4"}}, {"Risks.PFSize", {"2", "3", "4"}}}};
  }

  orvtest::TTempDir FDir;
  std::string FPath = FDir.File("sweep.db3");
  std::unique_ptr<TPMDatabase> FDb;
  TSnP500 FIndex;
  std::unique_ptr<TQuotesManager> FQuotes;
};

// Figures are compared exactly. MAR and Sharpe may be NaN on both sides, which == alone would call
// unequal.
void ExpectSameFigures(const TSweepFigures& A, const TSweepFigures& B, const std::string& AWhat) {
  EXPECT_EQ(A.Valid, B.Valid) << AWhat;
  EXPECT_EQ(A.Final, B.Final) << AWhat;
  EXPECT_EQ(A.CAGR, B.CAGR) << AWhat;
  EXPECT_EQ(A.MaxDD, B.MaxDD) << AWhat;
  EXPECT_EQ(A.Transactions, B.Transactions) << AWhat;
  EXPECT_TRUE(A.MAR == B.MAR || (std::isnan(A.MAR) && std::isnan(B.MAR))) << AWhat;
  EXPECT_TRUE(A.Sharpe == B.Sharpe || (std::isnan(A.Sharpe) && std::isnan(B.Sharpe))) << AWhat;
}

// Results are compared in order, variant by variant, and each curve's whole, in-sample and
// out-of-sample figures.
void ExpectSameResults(const std::vector<TSweepResult>& A, const std::vector<TSweepResult>& B) {
  ASSERT_EQ(A.size(), B.size());
  for (std::size_t i = 0; i < A.size(); ++i) {
    const std::string what = "variant " + std::to_string(A[i].Variant);
    EXPECT_EQ(A[i].Variant, B[i].Variant) << what;
    EXPECT_EQ(A[i].Values, B[i].Values) << what;
    EXPECT_EQ(A[i].Completed, B[i].Completed) << what;
    EXPECT_EQ(A[i].Valid, B[i].Valid) << what;
    EXPECT_EQ(A[i].Message, B[i].Message) << what;
    ASSERT_EQ(A[i].Curves.size(), B[i].Curves.size()) << what;
    for (std::size_t c = 0; c < A[i].Curves.size(); ++c) {
      ExpectSameFigures(A[i].Curves[c].Whole, B[i].Curves[c].Whole, what + " whole");
      ExpectSameFigures(A[i].Curves[c].InSample, B[i].Curves[c].InSample, what + " in");
      ExpectSameFigures(A[i].Curves[c].OutOfSample, B[i].Curves[c].OutOfSample, what + " out");
    }
  }
}

// A one-value grid must reproduce the back-test service: every figure is compared with EXPECT_EQ,
// without a tolerance.
TEST_F(SweepTest, OneVariantEqualsTheBacktestOfItsPlan) {
  TFGameplans plan = Plan();
  TSweepSettings s = Settings(plan);
  s.Curves = {tcCompFridayEW, tcCompMondayEW, tcConstMondayCashEW, tcConstFridayCashEW};
  const TSweepGrid grid{{{"Risks.PFSize", {"3"}}}};
  TSweep sweep(*FQuotes, FIndex);
  const std::vector<TSweepResult> results = sweep.Run(s, grid);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].Valid) << results[0].Message;

  // The same plan through the back-test run service, as `backtest` runs it.
  plan.Risks.PFSize = 3;
  TErrorList errors;
  ASSERT_TRUE(plan.Verify(errors, s.HistoryEnd, static_cast<int>(s.Watchlist.size())));
  TCustomPerformance run(*FQuotes, FIndex, FDb.get());
  ASSERT_EQ(run.Run(plan, nullptr, true), "");
  TCurveRunResults expected;
  // RunCurves hands its results to the callback, and WaitAll waits for the wallet series work
  // before the copy is read.
  ASSERT_TRUE(run.RunCurves(s.Curves, [&](const TCurveRunResults& R) { expected = R; }));
  run.WalletSeries().WaitAll();
  ASSERT_EQ(expected.Curves.size(), s.Curves.size());
  for (std::size_t i = 0; i < s.Curves.size(); ++i) {
    const TWalletStatistics& e = expected.Curves[i].Statistics;
    const TSweepFigures& f = results[0].Curves[i].Whole;
    SCOPED_TRACE("curve " + std::to_string(static_cast<int>(s.Curves[i])));
    EXPECT_GT(e.Transactions, 0);
    EXPECT_EQ(f.Final, e.FinalCapital);
    EXPECT_EQ(f.CAGR, e.CAGR);
    EXPECT_EQ(f.MaxDD, e.Curve.RiskReward.Risk());
    EXPECT_EQ(f.MAR, e.Curve.RiskReward.MAR());
    EXPECT_EQ(f.Transactions, e.Transactions);
  }
  // The variant's plan is the plan with the value.
  const TFGameplans variant = TSweep::VariantPlan(Plan(), grid, 0, s.HistoryEnd);
  EXPECT_EQ(variant.Risks.PFSize, 3);
  EXPECT_EQ(variant.Watchlist.id, FDb->WatchlistID("All"));
}

// The split date is set so the in-sample and out-of-sample figures are compared as well. One
// thread and two threads must give identical results, and each variant index must equal its
// position.
TEST_F(SweepTest, SameResultsOnOneAndTwoThreadsAndOverShards) {
  TSweepSettings s = Settings(Plan());
  s.Split = TTradeDate::Date(kSweepFirst + 20, 1);
  TSweep sweep(*FQuotes, FIndex);
  s.Threads = 1;
  const std::vector<TSweepResult> one = sweep.Run(s, Grid());
  EXPECT_EQ(sweep.Threads(), 1);
  s.Threads = 2;
  const std::vector<TSweepResult> two = sweep.Run(s, Grid());
  EXPECT_EQ(sweep.Threads(), 2);
  ASSERT_EQ(one.size(), 9u);
  for (std::size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].Variant, static_cast<std::int64_t>(i));
    EXPECT_TRUE(one[i].Completed && one[i].Valid) << one[i].Message;
  }
  ExpectSameResults(one, two);
  // Variants differ: the grid is not run on one plan.
  EXPECT_NE(one[0].Curves[0].Whole.Final, one[8].Curves[0].Whole.Final);

  // With two shards, shard k runs the variants whose index mod 2 is k. Placing them back by
  // Variant must rebuild the single-run list.
  s.ShardCount = 2;
  std::vector<TSweepResult> merged(one.size());
  for (int shard = 0; shard < 2; ++shard) {
    s.ShardIndex = shard;
    for (TSweepResult& r : sweep.Run(s, Grid())) {
      EXPECT_EQ(r.Variant % 2, shard);
      merged[static_cast<std::size_t>(r.Variant)] = std::move(r);
    }
  }
  ExpectSameResults(one, merged);
}

// Each trade falls on exactly one side of the split, so the two transaction counts add up to the
// whole, and every drawdown is zero or below.
TEST_F(SweepTest, SplitFiguresCoverTheWeeksBeforeAndFromTheDate) {
  TSweepSettings s = Settings(Plan());
  s.Split = TTradeDate::Date(kSweepFirst + 20, 1);
  TSweep sweep(*FQuotes, FIndex);
  const std::vector<TSweepResult> results =
      sweep.Run(s, {{{"Risks.HoldingPeriodWeeks", {"1", "2"}}}});
  for (const TSweepResult& r : results)
    for (const TSweepCurveResult& c : r.Curves) {
      ASSERT_TRUE(c.InSample.Valid && c.OutOfSample.Valid);
      // Every trade falls on one side of the split.
      EXPECT_EQ(c.InSample.Transactions + c.OutOfSample.Transactions, c.Whole.Transactions);
      EXPECT_GT(c.InSample.Transactions, 0);
      EXPECT_GT(c.OutOfSample.Transactions, 0);
      // One sign for drawdowns, whole and split alike.
      EXPECT_LE(c.Whole.MaxDD, 0);
      EXPECT_LE(c.InSample.MaxDD, 0);
      EXPECT_LE(c.OutOfSample.MaxDD, 0);
      EXPECT_FALSE(std::isnan(c.OutOfSample.CAGR));
    }
  // Without a split the parts stay empty.
  s.Split.reset();
  for (const TSweepResult& r : sweep.Run(s, {{{"Risks.PFSize", {"4"}}}}))
    EXPECT_FALSE(r.Curves[0].InSample.Valid || r.Curves[0].OutOfSample.Valid);
}

// Long-short with 3 picks fails the plan check ("must be even"). That variant is completed but
// invalid, has no curves and carries the message, while 4 picks runs normally.
TEST_F(SweepTest, InvalidVariantsAreReportedAndNotRun) {
  TFGameplans plan = Plan();
  plan.Risks.Trade = ttLongShort;
  TSweepSettings s = Settings(plan);
  TSweep sweep(*FQuotes, FIndex);
  const std::vector<TSweepResult> results = sweep.Run(s, {{{"Risks.PFSize", {"3", "4"}}}});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].Completed);
  EXPECT_FALSE(results[0].Valid);
  EXPECT_TRUE(results[0].Curves.empty());
  EXPECT_NE(results[0].Message.find("must be even"), std::string::npos) << results[0].Message;
  EXPECT_TRUE(results[1].Valid) << results[1].Message;
  EXPECT_EQ(results[1].Curves.size(), 2u);
}

// Check throws ESweep for each grid here, and the message must contain the text given; any case
// that passes is a failure.
TEST_F(SweepTest, CheckRefusesWhatCannotBeSwept) {
  const TSweepSettings s = Settings(Plan());
  struct Case {
    const char* Name;
    TSweepGrid Grid;
    const char* Says;
  };
  const Case cases[] = {
      {"unknown key", {{{"Risks.HoldingTime", {"1"}}}}, "unknown key 'Risks.HoldingTime'"},
      {"object", {{{"Risks", {"1"}}}}, "'Risks' is not a single value"},
      {"watch list", {{{"Watchlist.GWLSelected", {"false"}}}}, "cannot be varied"},
      {"below its control", {{{"Risks.HoldingPeriod", {"2", "0"}}}}, "Risks.HoldingPeriod: 0"},
      {"above its control", {{{"Rules.SurvivalTurns.Short", {"1001"}}}}, "out of range"},
      {"not a whole number", {{{"Risks.PFSize", {"2.5"}}}}, "Risks.PFSize: expected a whole"},
      {"plan file refuses", {{{"Risks.Trade", {"ttSideways"}}}}, "Risks.Trade"},
      {"not a date", {{{"Backtest.Start_Date", {"2001"}}}}, "Backtest.Start_Date"},
      {"twice", {{{"Risks.PFSize", {"2"}}, {"Risks.Sizing", {"3"}}}}, "varied twice"},
      {"empty list", {{{"Risks.PFSize", {}}}}, "Risks.PFSize"},
  };
  for (const Case& c : cases) {
    try {
      TSweep::Check(s, c.Grid);
      ADD_FAILURE() << c.Name << ": taken";
    } catch (const ESweep& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos)
          << c.Name << ": " << e.what();
    }
  }
  // Lists of trade kinds and booleans are accepted.
  EXPECT_NO_THROW(TSweep::Check(
      s, {{{"Risks.Trade", {"ttLong", "ttShort"}}, {"Risks.HoldingInfinite", {"false", "true"}}}}));

  // A split date must fall after the back test's start and not after its end.
  const TFGameplans plan = Plan();
  // The start itself and a week before it are refused, start + 1 and the end are taken, and end +
  // 1 is refused.
  const std::pair<TTradeDate, bool> splits[] = {
      {plan.Backtest.Start_Date - 7u, false}, {plan.Backtest.Start_Date, false},
      {plan.Backtest.Start_Date + 1u, true},  {plan.Backtest.End_Date, true},
      {plan.Backtest.End_Date + 1u, false},
  };
  for (const auto& [split, taken] : splits) {
    TSweepSettings withSplit = s;
    withSplit.Split = split;
    if (taken)
      EXPECT_NO_THROW(TSweep::Check(withSplit, Grid())) << split.AsYahooDateString();
    else
      EXPECT_THROW(TSweep::Check(withSplit, Grid()), ESweep) << split.AsYahooDateString();
  }
  // A shard index must be below the shard count, and the S&P 500 curve cannot be swept.
  TSweepSettings shard = s;
  shard.ShardIndex = 2;
  shard.ShardCount = 2;
  EXPECT_THROW(TSweep::Check(shard, Grid()), ESweep);
  TSweepSettings curve = s;
  curve.Curves = {tcCompSP500};
  EXPECT_THROW(TSweep::Check(curve, Grid()), ESweep);
}

// One thread makes the stop point fixed. The callback gets 0 before the first variant and then the
// done count after each one. Stopping at 2 keeps 9 entries, with only variants 0 and 1 completed
// and holding curves.
TEST_F(SweepTest, StopKeepsTheCompletedVariants) {
  TSweepSettings s = Settings(Plan());
  s.Threads = 1;
  TSweep sweep(*FQuotes, FIndex);
  std::vector<std::int64_t> seen;
  const std::vector<TSweepResult> results =
      sweep.Run(s, Grid(), [&](std::int64_t ADone, std::int64_t ATotal) {
        EXPECT_EQ(ATotal, 9);
        seen.push_back(ADone);
        if (ADone == 2) sweep.Stop();
      });
  EXPECT_TRUE(sweep.Stopped());
  EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1, 2}));
  ASSERT_EQ(results.size(), 9u);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].Completed, i < 2) << i;
    EXPECT_EQ(results[i].Valid, i < 2) << i;
    EXPECT_EQ(results[i].Curves.empty(), i >= 2) << i;
  }
  // The next run starts afresh.
  const std::vector<TSweepResult> again = sweep.Run(s, Grid());
  EXPECT_FALSE(sweep.Stopped());
  EXPECT_TRUE(again.back().Completed);
}

}  // namespace
