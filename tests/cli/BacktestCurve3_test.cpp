// orvandel-cli backtest --random N [--seed S] / --symbol S: the third
// compounded curve's line, repeatable with a seed, and its bad inputs.
#include <gtest/gtest.h>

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
#include "support/ShellRun.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

using TRun = orvtest::TShellRun;

using orvtest::Lines;
using orvtest::Quoted;

// Answers the first line of AOut that starts with APrefix (rfind at position 0), or an empty
// string when none does, so a missing curve line then fails the regex match rather than the
// lookup.
std::string LineOf(const std::string& AOut, const std::string& APrefix) {
  for (const std::string& l : Lines(AOut))
    if (l.rfind(APrefix, 0) == 0) return l;
  return {};
}

// Each test gets the trending-stocks database from the base fixture plus one plan file, written
// once in SetUp and shared by every command the test runs.
class BacktestCurve3Test : public orvtest::TTrendingBacktestTest {
 protected:
  std::string FPlan;

  void SetUp() override {
    TTrendingBacktestTest::SetUp();
    FPlan = Plan();
  }
  // Every command starts the same way (database, plan, --curves 0), so the cases differ only in
  // AExtra, which goes last.
  std::string Backtest(const std::string& AExtra) {
    return "backtest " + Quoted(FDb) + " --plan " + FPlan + " --curves 0 " + AExtra;
  }
};

// Groups: 1 the quoted name, 2 and 3 the first and last dates, 4 the final value with four
// decimals, 5 the point count, 6 whatever follows, which holds the options that chose the curve.
// regex_match must cover the whole line, so an extra or missing field fails.
const std::regex kCurve3(
    R"re(curve=3 name="([^"]+)" first=(\d{8}) last=(\d{8}) final=(\d+\.\d{4}) cagr=-?\d+\.\d\d maxdd=-?\d+\.\d\d )re"
    R"re(mar=-?\d+\.\d\d ytd=-?\d+\.\d\d winratio=\d+\.\d\d points=(\d+)(.*))re");

TEST_F(BacktestCurve3Test, RandomPicksWithASeedRepeat) {
  const TRun a = Run(Backtest("--random 3 --seed 7"));
  // The same seed and pick count in the other order must give the identical line, so option order
  // cannot change the picks.
  const TRun b = Run(Backtest("--seed 7 --random 3"));
  ASSERT_EQ(a.Code, 0) << a.Err;
  ASSERT_EQ(b.Code, 0) << b.Err;
  const std::string line = LineOf(a.Out, "curve=3 ");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, kCurve3)) << a.Out;
  EXPECT_EQ(m[1], "Random3 (F)");
  // The curve starts on the Friday of the fourth week of data (kFirst + 3) and ends on the Friday
  // of the last week; 37 points span those weeks.
  EXPECT_EQ(m[2], TTradeDate::Date(kFirst + 3, 5).AsYahooDateString());
  EXPECT_EQ(m[3], TTradeDate::Date(kFirst + kWeeks - 1, 5).AsYahooDateString());
  EXPECT_EQ(m[5], "37");  // weeks 103 .. 139
  // 36 spreads smoothed over 14 values (7 either side): 36 - 14 remain.
  EXPECT_EQ(m[6], " picks=3 seed=7 volatility_points=22");
  EXPECT_EQ(line, LineOf(b.Out, "curve=3 "));
  // The curve line comes right after the wallet curves.
  EXPECT_EQ(Lines(a.Out)[1], line);
}

TEST_F(BacktestCurve3Test, SymbolCurveIsTheNormalisedPrice) {
  const TRun r = Run(Backtest("--symbol s2"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  std::smatch m;
  const std::string line = LineOf(r.Out, "curve=3 ");
  ASSERT_TRUE(std::regex_match(line, m, kCurve3)) << r.Out;
  EXPECT_EQ(m[1], "S2 (F)");
  EXPECT_EQ(m[5], "37");
  EXPECT_EQ(m[6], " symbol=S2");
  char final[32];
  // The symbol curve is the price scaled to start at 1, so its final value is the last price over
  // the first, printed with four decimals like group 4.
  std::snprintf(final, sizeof final, "%.4f",
                orvtest::TrendingPrice(2, kWeeks - 1) / orvtest::TrendingPrice(2, 3));
  EXPECT_EQ(m[4], final);
}

// Usage mistakes end with code 2; a symbol that passes the checks but has no data ends with code
// 1.
TEST_F(BacktestCurve3Test, BadOptionsEndInOneLineErrors) {
  struct TCase {
    const char* Name;
    std::string Extra;
    int Code;
    std::string Err;
  } cases[] = {
      {"unknown symbol", "--symbol NOPE", 1, "no historical data available for symbol 'NOPE'"},
      {"seed alone", "--seed 5", 2, "--seed needs --random N"},
      {"zero picks", "--random 0", 2, "from 1 to 10000"},
      {"too many picks", "--random 10001", 2, "from 1 to 10000"},
      {"not a number", "--random 5x", 2, "from 1 to 10000"},
      {"negative seed", "--random 5 --seed -1", 2,
       "--seed: expected a whole number from 0 to 4294967295, got '-1'"},
      {"seed beyond 32 bits", "--random 5 --seed 4294967296", 2, "got '4294967296'"},
      {"picks beyond any int", "--random 99999999999", 2,
       "--random: expected a whole number from 1 to 10000, got '99999999999'"},
      {"both", "--random 5 --symbol S1", 2, "exclude each other"},
      {"long symbol", "--symbol ABCDEFGHIJK", 2, "at most 10"},
      {"no value", "--random", 2, "--random expects a value"},
  };
  // Each refusal must name the problem on stderr and print nothing on stdout, not even the wallet
  // curve lines that come before curve 3.
  for (const TCase& c : cases) {
    const TRun r = Run(Backtest(c.Extra));
    EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Name << ": " << r.Err;
    EXPECT_EQ(r.Out, "") << c.Name;
  }
}

}  // namespace
