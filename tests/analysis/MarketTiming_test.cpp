// Market timing, worst run and return distribution: the statistics and texts
// worked out by hand, and the requests to real curve runs on a small quote set
// (their results checked against the curve-run object asked directly).
#include "analysis/MarketTiming.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "analysis/MarketTimingGrid.h"
#include "core/ActiveThreadList.h"
#include "engine/WalletTestData.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"
#include "support/TestUiBridge.h"

using namespace orv;
using namespace orvtest;

namespace {

TMarketTimingItem Item(int AHP, double ARisk, double AReward, bool AComputed = true) {
  TMarketTimingItem it;
  it.HP = AHP;
  it.RiskReward = TRiskReward(ARisk, AReward, static_cast<std::uint16_t>(1000 + AHP));
  it.Computed = AComputed;
  return it;
}

using TItems = std::vector<TMarketTimingItem>;

void Fill(TMarketTimingList& AList, const TItems& AItems) {
  AList.Clear();
  for (const auto& it : AItems) AList.Add(it);
}

// ------------------------------------------------------------ statistics

TEST(MarketTimingStatistics, BestItemsWithTiesKeepingTheShorterPeriod) {
  struct Case {
    const char* Name;
    TItems Items;
    bool Valid;
    int MaxReward, MinRisk, MaxMAR;  // holding periods
  };
  // MAR = reward / |risk| when the drawdown is at least 1 %.
  const Case cases[] = {
      {"rewards 10, 12, 12: the first 12 wins; risks -20, -5, -5; MARs 0.5, 2.4, 2.4",
       TItems({Item(1, -20, 10), Item(2, -5, 12), Item(3, -5, 12)}), true, 2, 2, 2},
      {"all equal: the shortest everywhere",
       TItems({Item(1, -10, 5), Item(2, -10, 5), Item(3, -10, 5)}), true, 1, 1, 1},
      {"reward grows while risk falls; MAR 4/2=2, 6/12=0.5, 9/3=3",
       TItems({Item(1, -2, 4), Item(2, -12, 6), Item(3, -3, 9)}), true, 3, 1, 3},
      {"one item", TItems({Item(4, -3, 9)}), false, 0, 0, 0},
      {"empty", TItems({}), false, 0, 0, 0},
      // Runs that did not fit keep risk 0 and reward 0: they must not win "Min. risk".
      {"not computed items do not count",
       TItems({Item(1, -8, 4), Item(2, -6, 3), Item(3, 0, 0, false)}), true, 1, 2, 1},
      {"only one computed item",
       TItems({Item(1, -8, 4), Item(2, 0, 0, false), Item(3, 0, 0, false)}), false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMarketTimingList list;
    Fill(list, c.Items);
    TMarketTimingStatistics s;
    ASSERT_EQ(GetMarketTimingStatistics(list, s), c.Valid);
    if (!c.Valid) continue;
    EXPECT_EQ(s[0].HP, c.MaxReward);
    EXPECT_EQ(s[1].HP, c.MinRisk);
    EXPECT_EQ(s[2].HP, c.MaxMAR);
  }
}

TEST(MarketTimingStatistics, TableCellsAndDashes) {
  TMarketTimingStatistics s;
  // Max. reward HP 3, min. risk HP 2, max. MAR HP 1 (5.14 against 2.00 and -0.04).
  TMarketTimingList list;
  Fill(list, {Item(1, -2.4, 12.34), Item(2, -0.4, -0.04), Item(3, -25.6, 51.25)});
  ASSERT_TRUE(GetMarketTimingStatistics(list, s));
  const TMarketTimingCells cells = MarketTimingCells(&s);
  // Max. reward HP 3; 51.25 is exact in binary and its half goes to even.
  EXPECT_EQ(cells[0][0], "3");
  EXPECT_EQ(cells[0][1], "51.2%");
  EXPECT_EQ(cells[0][2], "-26%");
  EXPECT_EQ(cells[0][3], "2.00");  // 51.25 / 25.6
  // Min. risk HP 2: a drawdown below 1 % leaves MAR = reward; -0.04 shows as 0.0 without a sign.
  EXPECT_EQ((std::array<std::string, 4>{"2", "0.0%", "0%", "-0.04"}), cells[1]);
  EXPECT_EQ((std::array<std::string, 4>{"1", "12.3%", "-2%", "5.14"}), cells[2]);  // 12.34 / 2.4
  for (const auto& row : MarketTimingCells(nullptr))
    EXPECT_EQ((std::array<std::string, 4>{"-", "-", "-", "-"}), row);
}

TEST(MarketTimingStatistics, GridTableThreeFromDashesToValuesAndBack) {
  TStatisticsGrid grid;
  std::vector<int> changed;
  grid.OnChange = [&](int AId) { changed.push_back(AId); };
  InitializeMarketTimingTable(grid);
  EXPECT_EQ(grid.Text(301), "Market timing");
  EXPECT_EQ(grid.Text(311), "Opt. HP [wks]");
  EXPECT_EQ(grid.Text(341), "MAR");
  EXPECT_EQ(grid.Text(303), "Max. reward");
  EXPECT_EQ(grid.Text(305), "Max. MAR");
  EXPECT_EQ(grid.Text(302), "curve name");
  for (int k = 1; k <= 4; ++k)
    for (int r = 3; r <= 5; ++r) EXPECT_EQ(grid.Text(300 + 10 * k + r), "-") << 300 + 10 * k + r;

  TMarketTimingList list;
  Fill(list, {Item(1, -2.4, 12.34), Item(2, -0.4, -0.04), Item(3, -25.6, 51.25)});
  TMarketTimingStatistics s;
  ASSERT_TRUE(GetMarketTimingStatistics(list, s));
  TMarketTimingTableText t;
  t.Title = "Monday PrW const.";
  t.Cells = MarketTimingCells(&s);
  WriteMarketTimingTable(grid, t);
  EXPECT_EQ(grid.Text(302), "Monday PrW const.");
  EXPECT_EQ(grid.Text(313), "3");      // max. reward: HP
  EXPECT_EQ(grid.Text(323), "51.2%");  // its reward
  EXPECT_EQ(grid.Text(334), "0%");     // min. risk: risk
  EXPECT_EQ(grid.Text(345), "5.14");   // max. MAR: MAR
  WriteMarketTimingTable(grid, TMarketTimingTableText());
  EXPECT_EQ(grid.Text(345), "-");
  EXPECT_EQ(grid.Text(302), "curve name");
  // Every value cell exists in the grid (writes to missing cells are dropped).
  for (int k = 1; k <= 4; ++k)
    for (int r = 3; r <= 5; ++r) EXPECT_TRUE(grid.Exists(300 + 10 * k + r));
}

// ------------------------------------------------------------ return distribution

TEST(ReturnDistribution, HistogramCases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* Name;
    std::vector<double> Values;
    int HP;
    bool Result;
    int First;
    std::vector<int> Counts;
  };
  const Case cases[] = {
      {"no values", {}, 4, false, 0, {}},
      // Returns in % of the first value 200: +3 (1.5 %), +5 (2.5 %): both round to 2.
      {"halves to even", {200, 203, 208}, 1, true, 2, {2}},
      {"0.5 % and -0.5 % round to 0, 3.5 % to 4",
       {200, 201, 200, 207},
       1,
       true,
       0,
       {2, 0, 0, 0, 1}},
      // Every step is the first value: 100 % every time.
      {"steps of the first value", {50, 100, 150, 200, 250}, 1, true, 100, {4}},
      // HP 2 over 7 values: k = 2, 4, 6 -> (130-100), (90-130), (160-90) = 30, -40, 70.
      {"every holding period",
       {100, 1, 130, 1, 90, 1, 160},
       2,
       true,
       -40,
       [] {
         std::vector<int> c(111, 0);
         c[0] = c[70] = c[110] = 1;
         return c;
       }()},
      {"one return: one bar", {100, 107}, 1, true, 7, {1}},
      {"Hold collects nothing", {100, 107, 111}, 32767, true, 0, {}},
      {"a first value of 0 gives no bars", {0, 5, 9}, 1, true, 0, {}},
      {"a first value that is not finite gives no bars", {nan, 5, 9}, 1, true, 0, {}},
      // The NaN spoils the steps into and out of it; the last one counts.
      {"non-finite returns give no bar", {100, nan, 110, 112}, 1, true, 2, {1}},
      {"an infinite value", {100, inf, 110}, 1, true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    THistogram h;
    EXPECT_EQ(TCustomReturnDistribution::Compute(c.Values, c.HP, h), c.Result);
    EXPECT_EQ(h.Counts, c.Counts);
    if (!c.Counts.empty()) {
      EXPECT_EQ(h.First, c.First);
    }
  }
}

TEST(ReturnDistribution, NegativeReturnsReachUpToMinus100AndOutliersAreLimited) {
  THistogram h;
  // -30 % and -60 %: the bars run up to the tracked maximum of -100? No: the
  // maximum starts at -100 and only grows, so the bars span -60 .. -30.
  ASSERT_TRUE(TCustomReturnDistribution::Compute({100, 70, 10}, 1, h));
  EXPECT_EQ(h.First, -60);
  EXPECT_EQ(h.Last(), -30);
  EXPECT_EQ(h.Returns, 2);
  // Returns below -100 leave the range open up to -100.
  ASSERT_TRUE(TCustomReturnDistribution::Compute({100, -50, -250}, 1, h));
  EXPECT_EQ(h.First, -200);
  EXPECT_EQ(h.Last(), -100);
  EXPECT_EQ(h.Counts.front(), 1);
  EXPECT_EQ(h.Counts.back(), 0);
  EXPECT_EQ(h.Counts[50], 1);  // -150
  // One huge step counts at +1000 %: 1000 - 5 + 1 bars, not millions.
  ASSERT_TRUE(TCustomReturnDistribution::Compute({1, 1.05, 1e6, 1e6 - 1e5}, 1, h));
  EXPECT_EQ(h.First, -1000);
  EXPECT_EQ(h.Last(), 1000);
  EXPECT_EQ(h.Counts.size(), 2001u);
  EXPECT_EQ(h.Counts.front(), 1);
  EXPECT_EQ(h.Counts.back(), 1);
  EXPECT_EQ(h.Counts[1005], 1);  // +5 %
}

TEST(ReturnDistribution, AssignRecomputesAndSaves) {
  TTempDir dir;
  const std::string path = dir.File("ReturnDistribution.txt");
  TCustomReturnDistribution d;
  d.AssignConstantSeries({100, 102, 104, 99}, 1);  // 2, 2, -5
  EXPECT_EQ(d.Distribution().First, -5);
  ASSERT_TRUE(d.SaveAs(path));
  EXPECT_EQ(ReadFileBytes(path), "-5\t1\n-4\t0\n-3\t0\n-2\t0\n-1\t0\n0\t0\n1\t0\n2\t2\n");
  d.AssignConstantSeries({100, 102, 104}, 32767);
  EXPECT_TRUE(d.Distribution().Empty());
  EXPECT_EQ(d.HoldingPeriod(), 32767);
  // No bars, no file.
  EXPECT_TRUE(d.SaveAs(dir.File("none.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.txt")));
}

// ------------------------------------------------------------ worst-run texts

TEST(WorstRun, OfferedCurvesAndSelection) {
  EXPECT_EQ(WorstRunCurves(false), (std::vector<TCurve>{tcCompFridayEW, tcCompMondayEW, tcCompPW,
                                                        tcConstMondayCashEW, tcConstMondayCashPW}));
  EXPECT_EQ(WorstRunCurves(true).back(), tcConstMondayCashOW);
  EXPECT_EQ(WorstRunSelection(tcConstMondayCashOW, false), tcConstMondayCashEW);
  EXPECT_EQ(WorstRunSelection(tcConstMondayCashOW, true), tcConstMondayCashOW);
  EXPECT_EQ(WorstRunSelection(tcCompPW, false), tcCompPW);
  EXPECT_EQ(WorstRunSelection(tcCompSP500, true), tcConstMondayCashEW);
}

TEST(WorstRun, RowsShowTheLastTradingDayOfEachRunsWeek) {
  TSnP500 index;
  Calendar(index, kWeek + 10);
  TWorstrunData d{TRiskReward(-12, 6, kWeek), TRiskReward(-30, -3, kWeek + 1),
                  TRiskReward(-0.5, 14.25, kWeek + 2)};
  const auto rows = WorstRunRows(d, index);
  // Week kWeek starts on Monday 26 June 2000; Friday is its last trading day.
  EXPECT_EQ(rows[0].Date, "30 Jun 2000");
  EXPECT_EQ(rows[1].Date, "7 Jul 2000");
  EXPECT_EQ(rows[0].MAR, "0.50");
  EXPECT_EQ(rows[0].Reward, "6.0%");
  EXPECT_EQ(rows[0].Risk, "-12%");
  EXPECT_EQ(rows[1].MAR, "-0.10");
  EXPECT_EQ(rows[2].MAR, "14.25");  // drawdown below 1 %
  EXPECT_EQ(rows[2].Risk, "0%");    // no negative zero
}

// ------------------------------------------------------------ requests on real runs

constexpr int kWeeks = 41;
constexpr int kStocks = 6;

class TimingRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calendar(FIndex, kWeek + kWeeks + 5);
    for (int m = 0; m < kStocks; ++m)
      for (int i = 0; i <= kWeeks + 1; ++i)
        FQuotes.Price(m, kWeek + i,
                      50 + 10 * m + 8 * std::sin(0.7 * i + m) + 0.3 * i * (m % 3 - 1));
    FInput.Environment.Quotes = &FQuotes;
    FInput.Environment.Index = &FIndex;
    FInput.Environment.Broker.TransactionCosts = 2;
    Select(Plan(3, 4, ttLong, 48000, kWeek, kWeek + 40));
  }
  // Weekly portfolios of three rotating stocks, linked for every start.
  void Select(const TFGameplans& APlan) {
    FList.Initialize(kWeek, kWeek + kWeeks - 1, 0);
    for (int i = 0; i < kWeeks; ++i)
      FList.Add(Picks({i % kStocks, (i / 2 + 1) % kStocks, (i / 3 + 3) % kStocks}));
    const int hp = std::max(1, static_cast<int>(APlan.Risks.HoldingPeriod()));
    TPortfolioFinalize f(FList, hp, false);
    for (int s = 0; s < std::min(hp, kWeeks); ++s) f.Update(s);
    FInput.Plan = APlan;
    FInput.Portfolios = &FList;
  }
  // The market timing of ACurve asked of the curve-run object directly.
  void Direct(TMarketTimingList& list, TCurve ACurve) {
    TWalletSeries series;
    list.Initialize(FInput.Plan);
    EXPECT_TRUE(series.CalculateMarketTiming([](const TMarketTimingList&, const std::string&) {},
                                             list, FInput,
                                             TCurveParam::CreateRec(ACurve, nullptr, nullptr)));
    series.WaitAll();
  }
  void ExpectSameAsDirect(const TMarketTimingList& A, TCurve ACurve) {
    TMarketTimingList direct;
    Direct(direct, ACurve);
    ExpectSameList(A, direct);
  }
  static void ExpectSameList(const TMarketTimingList& A, const TMarketTimingList& B) {
    ASSERT_EQ(A.Count(), B.Count());
    for (int i = 0; i < A.Count(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(A[i].HP, B[i].HP);
      EXPECT_EQ(A[i].Computed, B[i].Computed);
      EXPECT_DOUBLE_EQ(A[i].RiskReward.Risk(), B[i].RiskReward.Risk());
      EXPECT_DOUBLE_EQ(A[i].RiskReward.Reward(), B[i].RiskReward.Reward());
    }
  }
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

TEST_F(TimingRunTest, InitializeCalculatesTheSelectedCurveAndReportsOnce) {
  TWalletSeries series;
  int done = 0;
  TCustomMarketTiming mt(series, [&] { ++done; });
  EXPECT_EQ(mt.Kind(), mkNone);
  mt.Initialize();  // no back test: nothing
  mt.SelectCurve(tcConstMondayCashPW);
  EXPECT_FALSE(mt.Calculating());
  EXPECT_EQ(mt.SelectedCurve(), tcConstMondayCashEW);

  mt.SetBacktest(FInput);
  mt.Initialize();
  EXPECT_TRUE(mt.Calculating());
  series.WaitAll();
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(mt.Calculating());
  EXPECT_EQ(mt.ActiveCurve(), tcConstMondayCashEW);
  EXPECT_EQ(mt.ActiveCurveName(), "Monday EquW const.");
  ASSERT_EQ(mt.TimingList().Count(), 20);  // 40 weeks div 2
  ExpectSameAsDirect(mt.TimingList(), tcConstMondayCashEW);
  // Holding periods of 1 .. 20 weeks all fit into 40 weeks.
  for (const auto& it : mt.TimingList()) EXPECT_TRUE(it.Computed);

  // Picking the active curve again starts nothing; Initialize always does.
  mt.SelectCurve(tcConstMondayCashEW);
  EXPECT_FALSE(mt.Calculating());
  mt.Initialize();
  EXPECT_TRUE(mt.Calculating());
  series.WaitAll();
  EXPECT_EQ(done, 2);
  WaitNoThreads();
}

// A curve picked while a calculation runs is kept and started afterwards;
// the numbers shown are labelled with the curve they belong to.
TEST_F(TimingRunTest, RequestWhileCalculatingIsStartedAfterwards) {
  TWalletSeries series;
  std::vector<TCurve> reported;
  TCustomMarketTiming* p = nullptr;
  TCustomMarketTiming mt(series, [&] { reported.push_back(p->ActiveCurve()); });
  p = &mt;
  mt.SetBacktest(FInput);
  mt.Initialize();
  mt.SelectCurve(tcConstMondayCashPW);
  EXPECT_TRUE(mt.HasPending());
  // The running calculation still belongs to curve 5.
  EXPECT_EQ(mt.ActiveCurve(), tcConstMondayCashEW);
  series.WaitAll();
  EXPECT_FALSE(mt.HasPending());
  EXPECT_EQ(reported, std::vector<TCurve>{tcConstMondayCashPW});
  ExpectSameAsDirect(mt.TimingList(), tcConstMondayCashPW);
  WaitNoThreads();
}

// Clearing or a new back test while workers read the portfolios: they stop
// and join before the call returns, and report nothing.
TEST_F(TimingRunTest, ClearAndReinitializeStopTheRunningWorkers) {
  TWalletSeries series;
  int done = 0;
  {
    TCustomMarketTiming mt(series, [&] { ++done; });
    mt.SetBacktest(FInput);
    mt.Initialize();
    ASSERT_TRUE(series.MarketTimingActive());
    mt.ClearBacktest();
    EXPECT_FALSE(series.MarketTimingActive());
    EXPECT_FALSE(mt.Calculating());
    EXPECT_EQ(mt.TimingList().Count(), 0);

    mt.SetBacktest(FInput);
    mt.Initialize();
    mt.Initialize();  // the first run is stopped, the second reports
    series.WaitAll();
    EXPECT_EQ(done, 1);
    mt.Initialize();
  }  // destroyed while running: stops its workers
  EXPECT_FALSE(series.MarketTimingActive());
  series.WaitAll();
  EXPECT_EQ(done, 1);
  WaitNoThreads();
}

// The program-wide flag cleared again before the last worker ends (a new
// curve run does that): the stopped analysis must still not report.
TEST_F(TimingRunTest, AnalysisStoppedByTheProgramFlagNeverReports) {
  TWalletSeries series;
  TMarketTimingList list;
  list.Initialize(FInput.Plan);
  bool timing = false, worst = false;
  WalletAbort().store(true);
  ASSERT_TRUE(series.CalculateMarketTiming(
      [&](const TMarketTimingList&, const std::string&) { timing = true; }, list, FInput,
      TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr)));
  ASSERT_TRUE(series.CalculateRiskReward(
      [&](const TWorstrunData&, const std::string&) { worst = true; }, FInput, tmDefault,
      TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr)));
  // The workers check the flag before their first item; give them time to.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  WalletAbort().store(false);
  series.WaitAll();
  EXPECT_FALSE(timing);
  EXPECT_FALSE(worst);
  for (const auto& it : list) EXPECT_FALSE(it.Computed);
  WaitNoThreads();
}

TEST_F(TimingRunTest, ItemsThatDoNotFitStayUncomputed) {
  // 12 weeks: holding periods 1 .. 6; a run fits when start + HP <= last week.
  Select(Plan(3, 4, ttLong, 48000, kWeek, kWeek + 12));
  FInput.LastWeek = kWeek + 5;  // the back test ends early
  TMarketTimingList list;
  Direct(list, tcConstMondayCashEW);
  ASSERT_EQ(list.Count(), 6);
  for (const auto& it : list) {
    SCOPED_TRACE(it.HP);
    EXPECT_EQ(it.Computed, it.HP <= 5);
    if (!it.Computed) {
      EXPECT_EQ(it.RiskReward.Risk(), 0);
    }
  }
  WaitNoThreads();
}

// The chart version reports mkMarket; only then does the table show values.
class TMarketKindTiming : public TCustomMarketTiming {
 public:
  explicit TMarketKindTiming(TWalletSeries& ASeries) : TCustomMarketTiming(ASeries) {
    FKind = mkMarket;
  }
  int Cleared = 0;

 protected:
  void ResultsCleared() override { ++Cleared; }
};

TEST_F(TimingRunTest, TableShowsTheCurrentResultsOrDashes) {
  TWalletSeries series;
  TMarketKindTiming mt(series);
  const TMarketTimingTableText dashes;
  auto expectDashes = [&](const char* AWhy) {
    SCOPED_TRACE(AWhy);
    const TMarketTimingTableText t = MarketTimingTableText(mt);
    EXPECT_EQ(t.Title, "curve name");
    EXPECT_EQ(t.Cells, dashes.Cells);
  };
  expectDashes("nothing calculated");
  mt.SetBacktest(FInput);
  mt.Initialize();
  expectDashes("still calculating");
  series.WaitAll();
  TMarketTimingStatistics s;
  ASSERT_TRUE(mt.GetStatistics(s));
  TMarketTimingTableText t = MarketTimingTableText(mt);
  EXPECT_EQ(t.Title, "Monday EquW const.");
  EXPECT_EQ(t.Cells, MarketTimingCells(&s));
  EXPECT_EQ(t.Cells[0][0], std::to_string(s[0].HP));

  // A new back test too short for any holding period: back to dashes, and
  // no stale figures of the previous plan.
  Select(Plan(3, 4, ttLong, 48000, kWeek, kWeek + 1));
  mt.SetBacktest(FInput);
  EXPECT_EQ(mt.Cleared, 1);
  mt.Initialize();
  series.WaitAll();
  EXPECT_EQ(mt.TimingList().Count(), 0);
  expectDashes("empty list");

  // The base class is no chart: its table stays empty.
  Select(Plan(3, 4, ttLong, 48000, kWeek, kWeek + 40));
  TCustomMarketTiming plain(series);
  plain.SetBacktest(FInput);
  plain.Initialize();
  series.WaitAll();
  ASSERT_TRUE(plain.HasResults());
  EXPECT_EQ(MarketTimingTableText(plain).Cells, dashes.Cells);
  WaitNoThreads();
}

// A failed worker: the worst run reports its error with cleared data and
// offers no pair of runs; the market timing drops its results (dashes) and
// reports the error once. The next requests without the failure succeed.
TEST_F(TimingRunTest, FailedAnalysesCarryTheirErrorAndNoFigures) {
  TWalletSeries series;
  TWorstRunAnalysis wr(series);
  TMarketKindTiming mt(series);
  std::vector<std::string> failures;
  int timingDone = 0;
  mt.SetOnFailure([&](const std::string& AError) { failures.push_back(AError); });
  mt.SetOnTimingDone([&] { ++timingDone; });
  const TCurveParam curve = TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr);
  wr.SetBacktest(FInput);
  mt.SetBacktest(FInput);
  std::string worstError = "none";
  TWorstrunData got{};
  {
    TScopedEnv fail("ORVANDEL_TEST_WORKER_FAIL", "worstrun");
    ASSERT_TRUE(
        wr.Request(curve, tmDefault, [&](const TWorstrunData& D, const std::string& AError) {
          got = D;
          worstError = AError;
        }));
    series.WaitAll();
  }
  EXPECT_EQ(worstError, "Worst run could not be computed: test failure in worstrun");
  EXPECT_EQ(wr.Error(), worstError);
  for (const TRiskReward& r : got) EXPECT_EQ(r.Week(), 0);
  TPointSeries worst, best;
  EXPECT_FALSE(wr.RequestRuns(curve, worst, best, tmDefault, [](const TCurvelist&) {}));
  {
    TScopedEnv fail("ORVANDEL_TEST_WORKER_FAIL", "timing");
    mt.Initialize();
    series.WaitAll();
  }
  EXPECT_EQ(failures, std::vector<std::string>{
                          "Market timing could not be computed: test failure in timing"});
  EXPECT_EQ(timingDone, 0);
  EXPECT_FALSE(mt.HasResults());
  EXPECT_EQ(MarketTimingTableText(mt).Cells, MarketTimingCells(nullptr));

  ASSERT_TRUE(wr.Request(curve, tmDefault, [&](const TWorstrunData&, const std::string& AError) {
    worstError = AError;
  }));
  mt.Initialize();
  series.WaitAll();
  EXPECT_EQ(worstError, "");
  EXPECT_EQ(wr.Error(), "");
  EXPECT_EQ(timingDone, 1);
  EXPECT_TRUE(mt.HasResults());
  EXPECT_EQ(failures.size(), 1u);
  WaitNoThreads();
}

TEST_F(TimingRunTest, SaveAsWritesTheListUnderTheCurveName) {
  TWalletSeries series;
  TCustomMarketTiming mt(series);
  mt.SetBacktest(FInput);
  mt.Initialize();
  series.WaitAll();
  TTempDir dir;
  const std::string path = dir.File("MarketTiming.txt");
  {
    std::ofstream(path) << "old content that is longer than the new one, much longer\n"
                        << std::string(5000, 'x');
  }
  ASSERT_TRUE(mt.SaveAs(path));
  std::ifstream f(path, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  std::string expected = "Monday EquW const.\nhp\tReward\tRisk\tMAR\n";
  for (const auto& it : mt.TimingList()) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d\t%.2f\t%.2f\t%.2f\n", it.HP, it.RiskReward.Reward(),
                  it.RiskReward.Risk(), it.RiskReward.MAR());
    expected += buf;
  }
  EXPECT_EQ(text.str(), expected);
  EXPECT_NE(text.str().find("\n1\t"), std::string::npos);
  EXPECT_FALSE(mt.SaveAs(dir.File("missing/MarketTiming.txt")));
  WaitNoThreads();
}

TEST_F(TimingRunTest, WorstRunWaitsForTheCurvesAndStopsSilently) {
  TWalletSeries series;
  TWorstRunAnalysis wr(series);
  const TCurveParam curve = TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr);
  int done = 0;
  EXPECT_FALSE(wr.Request(curve, tmDefault, [&](const TWorstrunData&, const std::string&) {
    ++done;
  }));  // no back test
  wr.SetBacktest(FInput);

  // The back test's own curves still run: the request is refused, they go on.
  std::vector<TWalletPoint> points;
  series.CurveList().Add(curve, &points);
  int curves = 0;
  ASSERT_TRUE(series.Calculate([&](const TCurvelist&) { ++curves; }, FInput, tmDefault));
  EXPECT_FALSE(
      wr.Request(curve, tmDefault, [&](const TWorstrunData&, const std::string&) { ++done; }));
  series.WaitAll();
  EXPECT_EQ(curves, 1);

  ASSERT_TRUE(
      wr.Request(curve, tmDefault, [&](const TWorstrunData&, const std::string&) { ++done; }));
  wr.Abort();
  EXPECT_FALSE(series.RiskRewardActive());
  series.WaitAll();
  EXPECT_EQ(done, 0);

  TWorstrunData got;
  ASSERT_TRUE(wr.Request(curve, tmDefault, [&](const TWorstrunData& D, const std::string&) {
    ++done;
    got = D;
  }));
  series.WaitAll();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(got[rrDefault].Week(), kWeek);
  EXPECT_EQ(wr.Data()[rrWorst].Week(), got[rrWorst].Week());

  // The two extreme starts as a pair of curves into the given series.
  TPointSeries worst, best;
  int pairs = 0;
  ASSERT_TRUE(wr.RequestRuns(curve, worst, best, tmDefault, [&](const TCurvelist& L) {
    ++pairs;
    EXPECT_EQ(L.Count(), 2);
  }));
  series.WaitAll();
  EXPECT_EQ(pairs, 1);
  ASSERT_GT(worst.Count(), 0);
  ASSERT_GT(best.Count(), 0);
  // Each run starts in its own week and values every week to the end.
  EXPECT_NE(got[rrWorst].Week(), got[rrBest].Week());
  EXPECT_EQ(worst.Count() - best.Count(), got[rrBest].Week() - got[rrWorst].Week());
  WaitNoThreads();
}

}  // namespace
