// orvandel-cli backtest DB --plan FILE over a small database written through
// the store: the exact result lines, the curve files and the bad inputs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/TrendingBacktest.h"
#include "engine/QuotesTestDb.h"
#include "engine/TrendingStocks.h"
#include "marketdata/CalendarFixture.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/ScopedEnv.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

using TRun = orvtest::TShellRun;

using orvtest::Lines;
using orvtest::Quoted;

// The database FDb, the folder FDir, Run, Plan, Write, kFirst and kWeeks all come from the
// trending back-test fixture.
class BacktestCommandTest : public orvtest::TTrendingBacktestTest {};

TEST_F(BacktestCommandTest, PrintsOneLinePerCurveAndTheAnalyses) {
  const TRun r = Run("backtest " + Quoted(FDb) + " --plan " + Plan() + " --out " +
                     Quoted(FDir.Path().string()) + " --worst-run --market-timing");
  ASSERT_EQ(r.Code, 0) << r.Err;
  const auto lines = Lines(r.Out);
  // One line per curve. Every figure has two decimals, transactions is an integer and bailout is 0
  // or 1.
  const std::regex curve(
      R"(curve=(\d+) name="[^"]+" first=\d{8} last=\d{8} final=-?\d+\.\d\d cagr=-?\d+\.\d\d ear=-?\d+\.\d\d )"
      R"(maxdd=-?\d+\.\d\d mar=-?\d+\.\d\d ytd=-?\d+\.\d\d hptd=-?\d+\.\d\d accuracy=\d+\.\d\d turnover=\d+\.\d\d )"
      R"(winratio=\d+\.\d\d avgsize=\d+\.\d\d transactions=\d+ bailout=[01])");
  // The default curves in the order they are printed.
  const int expected[] = {0, 1, 2, 5, 7, 13};
  // 6 curves + the curve statistics + the worst-run summary + 3 run rows + 18 timing rows + 3
  // timing statistics + seconds = 32 lines.
  ASSERT_GE(lines.size(), 6u + 1 + 1 + 3 + 18 + 3 + 1);
  for (int i = 0; i < 6; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, curve)) << lines[i];
    EXPECT_EQ(std::stoi(m[1]), expected[i]);
  }
  // The first curve starts on the Friday of week kFirst + 3, the back test's first week, 103.
  EXPECT_NE(lines[0].find("name=\"Friday EquW comp.\" first=" +
                          TTradeDate::Date(kFirst + 3, 5).AsYahooDateString()),
            std::string::npos)
      << lines[0];
  // The curve statistics follow the curve lines; 18 holding periods are too few for them.
  EXPECT_EQ(lines[6], "vev valid=0 insufficient data") << lines[6];
  EXPECT_TRUE(std::regex_match(
      lines[7],
      std::regex(R"(worstrun criterion=tcRiskReward default=103,-?\d+\.\d\d,-?\d+\.\d\d )"
                 R"(worst=\d+,-?\d+\.\d\d,-?\d+\.\d\d best=\d+,-?\d+\.\d\d,-?\d+\.\d\d)")))
      << lines[7];
  // The three runs as rows (their figures are checked with the timing options).
  EXPECT_EQ(lines[8].rfind("worstrun-default week=103 date=" +
                               TTradeDate::Date(kFirst + 3, 5).AsYahooDateString(),
                           0),
            0u)
      << lines[8];
  EXPECT_EQ(lines[9].rfind("worstrun-worst week=", 0), 0u) << lines[9];
  EXPECT_EQ(lines[10].rfind("worstrun-best week=", 0), 0u) << lines[10];
  // (139 - 103) div 2 = 18 holding periods.
  for (int hp = 1; hp <= 18; ++hp)
    EXPECT_TRUE(std::regex_match(
        lines[10 + hp],
        std::regex("timing hp=" + std::to_string(hp) +
                   R"( start=103 risk=-?\d+\.\d\d reward=-?\d+\.\d\d mar=-?\d+\.\d\d)")))
        << lines[10 + hp];
  // The middle statistic line, between max-reward and max-mar, is not checked.
  EXPECT_EQ(lines[29].rfind("timing-stat max-reward hp=", 0), 0u) << lines[29];
  EXPECT_EQ(lines[31].rfind("timing-stat max-mar hp=", 0), 0u) << lines[31];
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(seconds=\d+\.\d\d)"))) << lines.back();
  // The exact count, so no extra line slips in.
  EXPECT_EQ(lines.size(), 6u + 1 + 1 + 3 + 18 + 3 + 1);

  // Compound curves: a growth factor and no cash; constant ones: dollars and cash.
  const auto compound = Lines(orvtest::ReadFileBytes(FDir.File("curve0.csv")));
  // One header row, then one row per back-test week.
  ASSERT_EQ(compound.size(), 1u + (kWeeks - 3));
  EXPECT_EQ(compound[0], "idWeek,Date,Invest,Cash");
  // A compound curve starts at a growth factor of 1 with an empty cash column.
  EXPECT_EQ(compound[1],
            "103," + TTradeDate::Date(kFirst + 3, 5).AsYahooDateString() + ",1.000000,");
  const auto constant = Lines(orvtest::ReadFileBytes(FDir.File("curve5.csv")));
  // The constant Monday curve starts at 40000.00 dollars, dated the Monday after the first Friday.
  EXPECT_EQ(constant[1].rfind(
                "103," + TTradeDate::Date(kFirst + 4, 1).AsYahooDateString() + ",40000.00,", 0),
            0u)
      << constant[1];
  // The Monday curve's last week has no next Monday: valued on its Friday.
  EXPECT_NE(
      constant.back().find("139," + TTradeDate::Date(kFirst + kWeeks - 1, 5).AsYahooDateString()),
      std::string::npos)
      << constant.back();
}

TEST_F(BacktestCommandTest, BadInputEndsInOneLineErrors) {
  // Each case gives the exit code and a text stderr must contain. Code 2 comes with argument
  // errors, 1 with plan or data failures. The empty text of "capital too small" matches any
  // stderr, so only its code and empty stdout are checked.
  struct TCase {
    const char* Name;
    std::string Args;
    int Code;
    std::string Err;
  } cases[] = {
      {"no plan", "backtest " + Quoted(FDb), 2, "usage"},
      {"random curve", "backtest " + Quoted(FDb) + " --plan " + Plan() + " --curves 0,3", 2,
       "not a wallet curve"},
      {"optimised curve", "backtest " + Quoted(FDb) + " --plan " + Plan() + " --curves 9", 1,
       "optimal weighting"},
      {"ratios without weighting",
       "backtest " + Quoted(FDb) + " --plan " + Plan() + " --ratios " + Quoted(FDir.File("r.csv")),
       1, "optimal weighting"},
      {"no curve number", "backtest " + Quoted(FDb) + " --plan " + Plan() + " --curves 1x", 2,
       "--curves: expected a whole number from 0 to 13, got '1x'"},
      {"capital too small",
       "backtest " + Quoted(FDb) + " --plan " +
           Plan(R"("PFSize":4,"HoldingPeriodWeeks":4)", R"(,"Backtest":{"InitialCapital":100})"),
       1, ""},
      {"no margin requirement",
       "backtest " + Quoted(FDb) + " --plan " +
           Plan(R"("PFSize":4,"HoldingPeriodWeeks":4,"Trade":"ttShort")",
                R"(,"Broker":{"InitialMarginRequirement":0})"),
       1, "initial margin requirement"},
      {"worst run of one week",
       "backtest " + Quoted(FDb) + " --plan " + Plan(R"("PFSize":4,"HoldingPeriodWeeks":1)") +
           " --worst-run",
       1, "more than one week"},
      {"out not a folder",
       "backtest " + Quoted(FDb) + " --plan " + Plan() + " --out " + Quoted(FDir.File("none")), 1,
       "not a folder"},
      // Every stock trades far less than the rule asks in every week.
      {"no stock passes the rules",
       "backtest " + Quoted(FDb) + " --plan " +
           Write("liquid.json",
                 R"({"Name":"p","WatchlistName":"All",
        "Rules":{"ADTL":{"IsSelected":true,"Min":100000,"Max":200000},"USP":{"IsSelected":false},
                 "ASP":{"IsSelected":false},"MAR":{"IsSelected":false},"TREND":{"IsSelected":false},
                 "SurvivalTurns":{"IsSelected":false}},
        "Risks":{"PFSize":4,"HoldingPeriodWeeks":4},
        "Backtest":{"InitialCapital":40000,"Start_Date":")" +
                     TTradeDate::Date(kFirst + 3, 1).AsYahooDateString() + R"(","End_Date":")" +
                     TTradeDate::Date(kFirst + kWeeks - 1, 5).AsYahooDateString() + "\"}}"),
       1,
       "orvandel-cli: backtest: No stock passes the screening rules in any week of the back "
       "test\n"},
  };
  for (const TCase& c : cases) {
    const TRun r = Run(c.Args);
    EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Name << ": " << r.Err;
    // No result line is printed before an error.
    EXPECT_EQ(r.Out, "") << c.Name;
  }
}

// Optimal weighting over a one-week setup period from week 102: the weights
// are computed first, curve 9 joins the default curves, the table is saved.
std::string WeightingRisks(int APFSize) {
  // Risks with a one-week holding period and weighting by reward over one holding period, starting
  // on the Monday of week kFirst + 2, the setup week 102.
  return R"("PFSize":)" + std::to_string(APFSize) +
         R"(,"HoldingPeriodWeeks":1,"Weighting":{"IsSelected":true,"Criterion":"tcReward","LearningPeriodHPs":1,)"
         R"("StartDate":")" +
         TTradeDate::Date(orvtest::TTrendingBacktestTest::kFirst + 2, 1).AsYahooDateString() +
         "\"}";
}

TEST_F(BacktestCommandTest, OptimalWeightingRunsBeforeTheCurves) {
  const std::string ratios = FDir.File("ratios.csv");
  // Curve 5 alone plus curve 9, the optimally weighted one, and the weight table written to
  // ratios.
  TRun r = Run("backtest " + Quoted(FDb) + " --plan " + Plan(WeightingRisks(4)) +
               " --curves 5,9 --ratios " + Quoted(ratios));
  ASSERT_EQ(r.Code, 0) << r.Err;
  auto lines = Lines(r.Out);
  // The weighting line, the two curves, the curve statistics and seconds.
  ASSERT_EQ(lines.size(), 5u) << r.Out;
  // Back test 103 .. 139 in one-week intervals.
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(R"(weighting intervals=37 threads=\d+ seconds=\d+\.\d\d)")))
      << lines[0];
  EXPECT_EQ(lines[1].rfind("curve=5 ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("curve=9 name=\"Monday OptW const.\"", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("transactions="), std::string::npos);
  // The optimally weighted curve against the benchmark, as the window compares them.
  EXPECT_EQ(lines[3].rfind("vev valid=1 ", 0), 0u) << lines[3];
  const auto table = Lines(orvtest::ReadFileBytes(ratios));
  // Two header lines, then one row for each of the 37 one-week intervals. The columns are the four
  // pick ranks.
  ASSERT_EQ(table.size(), 2u + 37u);
  EXPECT_EQ(table[1], "Week\\rank,0,1,2,3");
  EXPECT_EQ(table[2].rfind("103,", 0), 0u) << table[2];

  // Without --curves, the six default curves and curve 9 are printed: 1 + 7 + statistics +
  // seconds. Curve 9 comes last.
  r = Run("backtest " + Quoted(FDb) + " --plan " + Plan(WeightingRisks(4)));
  ASSERT_EQ(r.Code, 0) << r.Err;
  lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), 1u + 7u + 1u + 1u) << r.Out;
  EXPECT_EQ(lines[7].rfind("curve=9 ", 0), 0u) << lines[7];
  EXPECT_EQ(lines[8].rfind("vev ", 0), 0u) << lines[8];

  // Twelve picks from eight stocks: refused before anything runs.
  r = Run("backtest " + Quoted(FDb) + " --plan " + Plan(WeightingRisks(12)));
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("Optimal weighting: the minimum number of picks in the setup period is "),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("portfolio size must be equal to sizing [12]."), std::string::npos) << r.Err;
}

// A broker that takes all dividends and a plan whose stocks leave: statistics
// stay finite and the run ends normally.
TEST_F(BacktestCommandTest, FullDividendTaxStaysFinite) {
  // Long and short trades, a 100 % dividend tax and costs of 5, over curves 1 and 5.
  const TRun r = Run("backtest " + Quoted(FDb) + " --plan " +
                     Plan(R"("PFSize":4,"HoldingPeriodWeeks":2,"Trade":"ttLongShort")",
                          R"(,"Broker":{"DividendTax":100,"TransactionCosts":5})") +
                     " --curves 1,5");
  ASSERT_EQ(r.Code, 0) << r.Err;
  // Neither "nan" nor "inf" may appear anywhere in the figures.
  EXPECT_EQ(r.Out.find("nan"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("inf"), std::string::npos) << r.Out;
  EXPECT_EQ(Lines(r.Out).size(), 4u);  // two curves, the curve statistics, seconds
}

}  // namespace

namespace {

// A worker that throws (the test hook) ends the command with its error and
// exit 1, never with figures of nothing.
TEST_F(BacktestCommandTest, AFailedWorkerEndsWithItsError) {
  // Point is the hook value that makes that worker throw. NoLine is text that must then be absent
  // from stdout.
  struct TCase {
    const char* Point;
    std::string Args;
    std::string Err;
    const char* NoLine;  // the figures the failure leaves out
  } cases[] = {
      {"curve5", "", "Curve Monday EquW const. could not be computed: test failure in curve5",
       "curve="},
      {"worstrun", " --worst-run", "Worst run could not be computed: test failure in worstrun",
       "worstrun"},
      {"timing", " --market-timing", "Market timing could not be computed: test failure in timing",
       "timing"},
      {"weighting", "",
       "The optimal weighting factors could not be computed: test failure in weighting",
       "weighting"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Point);
    // The weighting worker runs only when the plan selects weighting, so that case needs the
    // weighting plan.
    const std::string plan = std::string(c.Point) == "weighting" ? Plan(WeightingRisks(4)) : Plan();
    // The variable is set in the environment the command inherits while this case runs.
    orvtest::TScopedEnv fail("ORVANDEL_TEST_WORKER_FAIL", c.Point);
    const TRun r = Run("backtest " + Quoted(FDb) + " --plan " + plan + c.Args);
    EXPECT_EQ(r.Code, 1) << r.Err;
    // The worker's message is wrapped as one stderr line with the command prefix.
    EXPECT_NE(r.Err.find("orvandel-cli: backtest: " + c.Err + "\n"), std::string::npos) << r.Err;
    // In the curve5 case no "curve=" appears at all, so a single failing curve suppresses every
    // curve line.
    EXPECT_EQ(r.Out.find(c.NoLine), std::string::npos) << r.Out;
  }
}

}  // namespace
