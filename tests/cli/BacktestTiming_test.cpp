// orvandel-cli backtest with the timing analyses over a small database written
// through the store: every figure printed is worked out again in the test from
// the per-holding-period lines and the curve files the same run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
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

// Keeps the lines that begin with APrefix, in their original order. rfind(APrefix, 0) can only
// match at position 0, so this is a starts-with test. If no line matches, the result is empty, and
// the size assertions below then fail.
std::vector<std::string> Starting(const std::vector<std::string>& ALines,
                                  const std::string& APrefix) {
  std::vector<std::string> out;
  for (const auto& l : ALines)
    if (l.rfind(APrefix, 0) == 0) out.push_back(l);
  return out;
}

// key=value pairs of a result line.
std::map<std::string, std::string> Fields(const std::string& ALine) {
  std::map<std::string, std::string> f;
  std::stringstream s(ALine);
  // Splits the line on whitespace and keeps only words that contain '='. The key is the text
  // before the first '=' and the value is everything after it, so "a=b=c" gives key "a" and value
  // "b=c". A repeated key keeps its last value. Callers that read a missing key with operator[]
  // get an empty string.
  for (std::string w; s >> w;) {
    const auto eq = w.find('=');
    if (eq != std::string::npos) f[w.substr(0, eq)] = w.substr(eq + 1);
  }
  return f;
}

// std::stod throws on text that holds no number, such as an empty field, so a missing key stops
// the test with an exception instead of comparing a zero.
double Num(const std::string& s) { return std::stod(s); }

// Rounds the way printf does, to two decimals, so 3.14159 becomes "3.14". This matches the
// cent-rounded figures the command prints.
std::string Fixed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

class BacktestTimingTest : public orvtest::TTrendingBacktestTest {
 protected:
  // The command line is the quoted database, the plan from the fixture's Plan(), and then the
  // options of the case, appended after one space.
  std::string Backtest(const std::string& AOptions) {
    return "backtest " + Quoted(FDb) + " --plan " + Plan() + " " + AOptions;
  }
};

// MAR as the tables compute it: the reward when the drawdown is below 1 %.
double MarOf(double AReward, double ARisk) {
  // Risk is a drawdown, so it is zero or negative. At -1 or above, the reward is returned
  // unchanged. Below -1, the reward is divided by the drawdown's size: reward 12 with risk -4
  // gives 3, while risk -0.5 gives 12.
  return ARisk >= -1 ? AReward : AReward / std::fabs(ARisk);
}

// The printed MAR against the printed reward and risk, which are rounded to
// cents: the MAR must lie within what the unrounded figures allow.
void ExpectMar(const std::string& AMar, const std::string& AReward, const std::string& ARisk) {
  // Both bounds start at extremes, so the first corner replaces them.
  double lo = 1e300, hi = -1e300;
  // Each of the four corners moves the reward and the risk by half a cent either way. Reward
  // "6.00" and risk "-3.00" give corners from 5.995/3.005 ≈ 1.995 to 6.005/2.995 ≈ 2.005.
  for (double dr : {-0.005, 0.005})
    for (double dk : {-0.005, 0.005}) {
      const double m = MarOf(Num(AReward) + dr, Num(ARisk) + dk);
      lo = std::min(lo, m);
      hi = std::max(hi, m);
    }
  // The extra 0.005 allows for the printed MAR itself being rounded to cents.
  EXPECT_GE(Num(AMar), lo - 0.005) << AMar << " " << AReward << " " << ARisk;
  EXPECT_LE(Num(AMar), hi + 0.005) << AMar << " " << AReward << " " << ARisk;
}

TEST_F(BacktestTimingTest, MarketTimingStatisticsAndFile) {
  // The same checks run once for each timing curve, 5 and 7.
  for (const int curve : {5, 7}) {
    SCOPED_TRACE(curve);
    // Each curve gets its own output file, so the second run cannot overwrite the file the first
    // run wrote.
    const std::string file = FDir.File("MarketTiming" + std::to_string(curve) + ".txt");
    const TRun r = Run(Backtest("--curves 5 --market-timing --timing-curve " +
                                std::to_string(curve) + " --timing-out " + Quoted(file)));
    ASSERT_EQ(r.Code, 0) << r.Err;
    const auto lines = Lines(r.Out);
    const auto items = Starting(lines, "timing hp=");
    ASSERT_EQ(items.size(), 18u);  // (139 - 103) div 2
    // The best holding periods worked out from the item lines: strictly
    // better wins, so ties keep the shorter period.
    struct TBest {
      // Holds one candidate for each statistic. The index order, 0 reward, 1 risk and 2 MAR,
      // matches the order of the names array below.
      int HP = 0;
      double Reward = 0, Risk = 0, Mar = 0;
    } best[3];
    // The expected file is a line naming the curve, a tab-separated header, and then one row per
    // item built from the printed strings. The file must therefore match the screen text character
    // for character.
    std::string expectedFile =
        std::string(curve == 5 ? "Monday EquW const." : "Monday PrW const.") +
        "\nhp\tReward\tRisk\tMAR\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto f = Fields(items[i]);
      const int hp = std::stoi(f["hp"]);
      // Items must come in order with holding periods 1, 2, 3 and so on, with no gaps.
      EXPECT_EQ(hp, static_cast<int>(i) + 1);
      const double reward = Num(f["reward"]), risk = Num(f["risk"]), mar = Num(f["mar"]);
      ExpectMar(f["mar"], f["reward"], f["risk"]);
      expectedFile +=
          std::to_string(hp) + "\t" + f["reward"] + "\t" + f["risk"] + "\t" + f["mar"] + "\n";
      const TBest b{hp, reward, risk, mar};
      // The first item seeds all three bests. A best therefore exists even when every reward is
      // negative, and later ties keep this earlier, shorter period.
      if (i == 0) {
        best[0] = best[1] = best[2] = b;
        continue;
      }
      if (reward > best[0].Reward) best[0] = b;
      // The smallest risk is the largest value, because risk is zero or negative. For example, -2
      // beats -5.
      if (risk > best[1].Risk) best[1] = b;
      if (mar > best[2].Mar) best[2] = b;
    }
    const auto stats = Starting(lines, "timing-stat ");
    ASSERT_EQ(stats.size(), 3u) << r.Out;
    const char* names[] = {"max-reward", "min-risk", "max-mar"};
    // Stat lines must come in the order max-reward, min-risk, max-mar. Their figures must equal
    // the chosen item's figures after rounding with Fixed.
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(stats[static_cast<std::size_t>(k)],
                std::string("timing-stat ") + names[k] + " hp=" + std::to_string(best[k].HP) +
                    " reward=" + Fixed(best[k].Reward) + " risk=" + Fixed(best[k].Risk) +
                    " mar=" + Fixed(best[k].Mar))
          << r.Out;
    // The file holds the same figures (two decimals each) under the curve's name.
    EXPECT_EQ(orvtest::ReadFileBytes(file), expectedFile);
  }
}

TEST_F(BacktestTimingTest, WorstRunRowsWithDates) {
  // Runs once with worst-run curve 5 and once with curve 1.
  for (const int curve : {5, 1}) {
    SCOPED_TRACE(curve);
    const TRun r =
        Run(Backtest("--curves 5 --worst-run --worst-run-curve " + std::to_string(curve)));
    ASSERT_EQ(r.Code, 0) << r.Err;
    const auto lines = Lines(r.Out);
    const auto summary = Starting(lines, "worstrun criterion=");
    ASSERT_EQ(summary.size(), 1u);
    // "default=<week>,<risk>,<reward> worst=... best=..."
    auto f = Fields(summary[0]);
    const char* keys[] = {"default", "worst", "best"};
    // The summary starts with "worstrun " followed by a space, so this dash prefix picks up only
    // the three row lines.
    const auto rows = Starting(lines, "worstrun-");
    ASSERT_EQ(rows.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      // Each summary value has the form week,risk,reward. getline stops at each comma, and the
      // third call reads to the end.
      std::stringstream parts(f[keys[k]]);
      std::string week, risk, reward;
      std::getline(parts, week, ',');
      std::getline(parts, risk, ',');
      std::getline(parts, reward, ',');
      const int w = std::stoi(week);
      // The default run must start at kFirst + 3. Every run, including worst and best, must lie
      // within kFirst + 3 to kFirst + 6.
      if (k == 0) {
        EXPECT_EQ(w, kFirst + 3);
      }
      EXPECT_GE(w, kFirst + 3);
      EXPECT_LE(w, kFirst + 6);  // one holding period of start weeks
      // The last trading day of the run's week is its Friday.
      const std::string date =
          TTradeDate::Date(static_cast<std::uint16_t>(w), 5).AsYahooDateString();
      const auto row = Fields(rows[static_cast<std::size_t>(k)]);
      // Row k must start with "worstrun-<key> week=" in the order default, worst, best.
      EXPECT_EQ(
          rows[static_cast<std::size_t>(k)].rfind(std::string("worstrun-") + keys[k] + " week=", 0),
          0u);
      // The row's fields must equal the summary's text exactly, not just in value.
      EXPECT_EQ(row.at("week"), week);
      EXPECT_EQ(row.at("date"), date);
      EXPECT_EQ(row.at("risk"), risk);
      EXPECT_EQ(row.at("reward"), reward);
      ExpectMar(row.at("mar"), reward, risk);
    }
  }
}

// The histogram worked out again from the net liquidation values of the run
// (the curve file), every holding period of four weeks.
TEST_F(BacktestTimingTest, ReturnDistributionFromTheCurveValues) {
  // Both distribution curves are run with curves 5 and 7, and the CSV files are written into the
  // temporary directory.
  for (const int shown : {6, 8}) {
    SCOPED_TRACE(shown);
    const std::string csv = FDir.File("dist" + std::to_string(shown) + ".csv");
    const TRun r = Run(Backtest("--curves 5,7 --out " + Quoted(FDir.Path().string()) +
                                " --return-distribution --distribution-curve " +
                                std::to_string(shown) + " --distribution-csv " + Quoted(csv)));
    ASSERT_EQ(r.Code, 0) << r.Err;
    std::vector<double> values;
    for (const auto& line :
         Lines(orvtest::ReadFileBytes(FDir.File("curve" + std::to_string(shown - 1) + ".csv")))) {
      // The header row is skipped. The third comma-separated column is the value.
      if (line.rfind("idWeek", 0) == 0) continue;
      std::stringstream s(line);
      std::string week, date, invest;
      std::getline(s, week, ',');
      std::getline(s, date, ',');
      std::getline(s, invest, ',');
      values.push_back(Num(invest));
    }
    // With more than eight values, both k = 4 and k = 8 exist, so at least two returns are counted
    // and counts is never empty.
    ASSERT_GT(values.size(), 8u);
    std::map<int, int> counts;
    int count = 0;
    // Returns are taken over non-overlapping four-week steps and measured against the first value,
    // not the start of each step. For example, 10000, 10230, 10100 give +2.3 and -1.3, which round
    // to 2 and -1.
    for (std::size_t k = 4; k < values.size(); k += 4) {
      // The file rounds to cents: no return sits near a half percent here.
      const double pct = (values[k] - values[k - 4]) * 100 / values[0];
      // nearbyint uses the current rounding mode. The default mode rounds to nearest with ties to
      // even, so 2.5 would count as 2.
      ++counts[static_cast<int>(std::nearbyint(pct))];
      ++count;
    }
    // The expected range runs from the lowest to the highest rounded return. lo can be no higher
    // than 1000, and hi no lower than -100.
    const int lo = std::min(1000, counts.begin()->first),
              hi = std::max(-100, counts.rbegin()->first);
    const auto lines = Lines(r.Out);
    const auto head = Starting(lines, "returns ");
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0], "returns curve=" + std::to_string(shown) +
                           " hp=4 count=" + std::to_string(count) + " min=" + std::to_string(lo) +
                           " max=" + std::to_string(hi));
    const auto bars = Starting(lines, "bar ");
    // There is one bar for every whole percent from lo to hi, including those with no return,
    // which print n=0.
    ASSERT_EQ(bars.size(), static_cast<std::size_t>(hi - lo + 1));
    std::string expectedCsv = "return_pct,count\n";
    for (int v = lo; v <= hi; ++v) {
      // counts.count is checked first, so empty buckets are read as 0 without being inserted.
      const int n = counts.count(v) ? counts[v] : 0;
      EXPECT_EQ(bars[static_cast<std::size_t>(v - lo)],
                "bar return=" + std::to_string(v) + " n=" + std::to_string(n));
      expectedCsv += std::to_string(v) + "," + std::to_string(n) + "\n";
    }
    EXPECT_EQ(orvtest::ReadFileBytes(csv), expectedCsv);
  }
}

TEST_F(BacktestTimingTest, HoldGivesNoBars) {
  // With an endless holding period, the header reports hp=32767 with count 0 and a 0 to 0 range,
  // and no bar lines follow.
  const TRun r =
      Run("backtest " + Quoted(FDb) + " --plan " + Plan(R"("PFSize":4,"HoldingInfinite":true)") +
          " --curves 5 --return-distribution");
  ASSERT_EQ(r.Code, 0) << r.Err;
  const auto lines = Lines(r.Out);
  EXPECT_EQ(Starting(lines, "returns "),
            std::vector<std::string>{"returns curve=6 hp=32767 count=0 min=0 max=0"});
  EXPECT_TRUE(Starting(lines, "bar ").empty());
}

TEST_F(BacktestTimingTest, BadOptionsEndInOneLineErrors) {
  // Each case gives the options, the exit code and a text the error output must contain.
  struct TCase {
    const char* Name;
    std::string Options;
    int Code;
    std::string Err;
  } cases[] = {
      {"timing curve not offered", "--market-timing --timing-curve 6", 2,
       "--timing-curve: expected 5 or 7, got '6'"},
      {"timing curve without timing", "--timing-curve 7", 2, "need --market-timing"},
      {"timing file without timing", "--timing-out x.txt", 2, "need --market-timing"},
      {"worst-run curve not a run curve", "--worst-run --worst-run-curve 3", 2,
       "--worst-run-curve: expected 0, 1, 2, 5, 7 or 9, got '3'"},
      {"worst-run curve without worst run", "--worst-run-curve 5", 2, "needs --worst-run"},
      {"worst-run curve 9 without weighting", "--worst-run --worst-run-curve 9", 1,
       "optimal weighting"},
      {"distribution curve not offered", "--return-distribution --distribution-curve 5", 2,
       "--distribution-curve: expected 6, 8 or 10, got '5'"},
      {"distribution curve without distribution", "--distribution-curve 6", 2,
       "need --return-distribution"},
      {"distribution curve 10 without weighting", "--return-distribution --distribution-curve 10",
       1, "optimal weighting"},
      {"distribution curve without its run",
       "--curves 5 --return-distribution --distribution-curve 8", 1, "needs curve 7"},
      {"timing file not writable",
       "--curves 5 --market-timing --timing-out " + Quoted(FDir.File("no/such.txt")), 1,
       "cannot write"},
  };
  for (const TCase& c : cases) {
    const TRun r = Run(Backtest(c.Options));
    EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Name << ": " << r.Err;
    // Code 2 cases must print nothing to standard output. Code 1 cases are checked only for their
    // code and message.
    if (c.Code == 2) {
      EXPECT_EQ(r.Out, "") << c.Name;
    }
  }
}

}  // namespace
