// orvandel-cli sweep on the trending-stocks market: a sweep of one variant
// against `backtest` of the same plan, thread counts and shards that must not
// change a figure, invalid variants, Ctrl-C, and the input it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/TrendingBacktest.h"
#include "core/TradeDate.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

namespace {

using orvtest::Lines;
using orvtest::Quoted;

// Splits one CSV row on commas. getline drops an empty last field, so a trailing comma adds it
// back: "0,3,0,0,,,,,," gives 10 cells, not 9. An empty row gives no cells, and quoted commas are
// not handled.
std::vector<std::string> CsvCells(const std::string& ARow) {
  std::vector<std::string> cells;
  std::stringstream s(ARow);
  for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
  if (!ARow.empty() && ARow.back() == ',') cells.emplace_back();
  return cells;
}

// "kind k=v k=v" as its fields.
std::map<std::string, std::string> LineFields(const std::string& ALine) {
  // Words without '=', such as the leading kind, are skipped, and a repeated key keeps its last
  // value: "curve curve=5 final=1.2" gives curve 5 and final 1.2.
  std::map<std::string, std::string> f;
  std::stringstream words(ALine);
  for (std::string w; words >> w;) {
    const auto eq = w.find('=');
    if (eq != std::string::npos) f[w.substr(0, eq)] = w.substr(eq + 1);
  }
  return f;
}

class SweepCommandTest : public orvtest::TTrendingBacktestTest {
 protected:
  // Quoted so that the database path reaches the CLI as one argument.
  std::string Db() const { return Quoted(FDb); }
  // A day of a given week as a Yahoo date string, the form the --split option takes.
  static std::string Date(int AWeek, int ADay) {
    return orv::TTradeDate::Date(static_cast<std::uint16_t>(AWeek), static_cast<std::uint8_t>(ADay))
        .AsYahooDateString();
  }
};

TEST_F(SweepCommandTest, OneVariantEqualsTheBacktestOfItsPlan) {
  // The plan with 3 picks, and the sweep of the plan with 4 over the one value 3.
  const auto b = Run("backtest " + Db() + " --plan " +
                     Plan(R"("PFSize":3,"HoldingPeriodWeeks":2)") + " --curves 0,5 --standard");
  ASSERT_EQ(b.Code, 0) << b.Err;
  // The sweep's plan has PFSize 4, but its single variant sets Risks.Sizing to 3, so every figure
  // must match the backtest run with PFSize 3.
  const auto s = Run("sweep " + Db() + " --plan " + Plan(R"("PFSize":4,"HoldingPeriodWeeks":2)") +
                     " --vary Risks.Sizing=3 --curves 0,5");
  ASSERT_EQ(s.Code, 0) << s.Err;
  const auto rows = Lines(s.Out);
  // A header plus one row per curve: curves 0 and 5 for the single variant.
  ASSERT_EQ(rows.size(), 3u) << s.Out;
  EXPECT_EQ(rows[0], "variant,Risks.Sizing,curve,valid,final,cagr,maxdd,mar,sharpe,transactions");
  // Backtest lines are keyed by curve. "curve=" lines carry final, cagr, maxdd, mar and
  // transactions; "standard " lines carry sharpe.
  std::map<std::string, std::map<std::string, std::string>> curve, standard;
  for (const std::string& line : Lines(b.Out)) {
    const auto f = LineFields(line);
    if (line.rfind("curve=", 0) == 0) curve[f.at("curve")] = f;
    if (line.rfind("standard ", 0) == 0) standard[f.at("curve")] = f;
  }
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto c = CsvCells(rows[i]);
    ASSERT_EQ(c.size(), 10u) << rows[i];
    EXPECT_EQ(c[0], "0");
    EXPECT_EQ(c[1], "3");
    const std::string n = c[2];
    ASSERT_TRUE(curve.count(n)) << n;
    EXPECT_EQ(c[3], "1");
    EXPECT_EQ(c[4], curve[n]["final"]) << rows[i];
    EXPECT_EQ(c[5], curve[n]["cagr"]) << rows[i];
    EXPECT_EQ(c[6], curve[n]["maxdd"]) << rows[i];
    EXPECT_EQ(c[7], curve[n]["mar"]) << rows[i];
    // Where the backtest prints "-" for sharpe, the sweep leaves the cell empty.
    EXPECT_EQ(c[8], standard[n]["sharpe"] == "-" ? "" : standard[n]["sharpe"]) << rows[i];
    EXPECT_EQ(c[9], curve[n]["transactions"]) << rows[i];
  }
  const auto err = Lines(s.Err);
  ASSERT_FALSE(err.empty());
  // The last line on standard error is the summary, and regex_match requires it in full.
  EXPECT_TRUE(std::regex_match(err.back(), std::regex(R"(variants=1 valid=1 seconds=[0-9.]+ )"
                                                      R"(per_second=[0-9.]+)")))
      << err.back();
}

TEST_F(SweepCommandTest, ThreadsAndShardsChangeNoFigure) {
  const std::string plan = Plan();
  const std::string grid =
      " --vary Risks.HoldingPeriodWeeks=1:4:1 --vary Risks.PFSize=2,3,4"
      " --curves 0,5,13 --split " +
      Date(kFirst + 20, 1);
  const auto one = Run("sweep " + Db() + " --plan " + plan + grid + " --threads 1");
  ASSERT_EQ(one.Code, 0) << one.Err;
  const auto two = Run("sweep " + Db() + " --plan " + plan + grid + " --threads 2");
  ASSERT_EQ(two.Code, 0) << two.Err;
  // The thread count must not change the output at all, down to the order of the rows.
  EXPECT_EQ(one.Out, two.Out);
  const auto rows = Lines(one.Out);
  // HoldingPeriodWeeks 1:4:1 gives 4 values and PFSize gives 3, so there are 12 variants; with 3
  // curves that makes 36 rows plus the header.
  ASSERT_EQ(rows.size(), 1u + 12 * 3);
  // With --split, the header adds an is_ copy and an oos_ copy of each figure.
  EXPECT_EQ(rows[0],
            "variant,Risks.HoldingPeriodWeeks,Risks.PFSize,curve,valid,final,cagr,maxdd,mar,"
            "sharpe,transactions,is_final,is_cagr,is_maxdd,is_mar,is_sharpe,is_transactions,"
            "oos_final,oos_cagr,oos_maxdd,oos_mar,oos_sharpe,oos_transactions");
  EXPECT_EQ(CsvCells(rows[1])[0], "0");
  // The last row is variant 11, with both varied keys at their last values, 4 and 4.
  EXPECT_EQ(CsvCells(rows.back())[0], "11");
  EXPECT_EQ(CsvCells(rows.back())[1], "4");
  EXPECT_EQ(CsvCells(rows.back())[2], "4");
  EXPECT_NE(Lines(one.Err).back().find("variants=12 valid=12 "), std::string::npos) << one.Err;

  // Two shards into files, concatenated: the header once, every row once.
  std::string concatenated;
  for (int shard = 0; shard < 2; ++shard) {
    // Shards 0/2 and 1/2 each take 6 of the 12 variants and write only to their --out file, so
    // standard output stays empty.
    const std::string out = FDir.File("shard" + std::to_string(shard) + ".csv");
    const auto r = Run("sweep " + Db() + " --plan " + plan + grid + " --shard " +
                       std::to_string(shard) + "/2 --out " + Quoted(out));
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(r.Out.empty());
    EXPECT_NE(Lines(r.Err).back().find("variants=6 "), std::string::npos) << r.Err;
    concatenated += orvtest::ReadFileBytes(out);
  }
  auto parts = Lines(concatenated);
  EXPECT_EQ(parts[0], rows[0]);
  std::multiset<std::string> whole(rows.begin(), rows.end()), shards(parts.begin(), parts.end());
  // Compared as multisets: the shards may order rows differently, but together they hold exactly
  // the unsharded rows, with the header only once.
  EXPECT_EQ(shards, whole);
}

// PFSize 3 with long-short is invalid. Its row keeps variant, key, curve and valid 0, with every
// figure empty. It is named on standard error, and the run still exits with 0.
TEST_F(SweepCommandTest, InvalidVariantsAreReportedNotRun) {
  const auto r = Run("sweep " + Db() + " --plan " +
                     Plan(R"("PFSize":4,"HoldingPeriodWeeks":2,"Trade":"ttLongShort")") +
                     " --vary Risks.PFSize=3,4 --curves 0");
  ASSERT_EQ(r.Code, 0) << r.Err;
  const auto rows = Lines(r.Out);
  ASSERT_EQ(rows.size(), 3u) << r.Out;
  EXPECT_EQ(rows[1], "0,3,0,0,,,,,,");
  EXPECT_EQ(CsvCells(rows[2])[3], "1") << rows[2];
  EXPECT_NE(r.Err.find("variant 0 (Risks.PFSize=3) not valid: "), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("must be even"), std::string::npos) << r.Err;
  EXPECT_NE(Lines(r.Err).back().find("variants=2 valid=1 "), std::string::npos) << r.Err;
}

TEST_F(SweepCommandTest, CtrlCWritesTheCompletedRowsAndExitsOne) {
  // A grid far longer than the wait for the first progress.
  const std::string out = FDir.File("interrupted.csv");
  const std::string err = FDir.File("interrupted.err");
  // 5 x 8 x 1000 = 40000 variants. The shell starts the sweep in the background and polls its
  // standard error every 0.05 s, at most 600 times or about 30 s, for a progress line with a
  // nonzero count. Then it sends SIGINT, waits and prints the sweep's exit status.
  const std::string command =
      std::string(ORVANDEL_CLI) + " sweep " + Db() + " --plan " + Plan() +
      " --vary Risks.HoldingPeriodWeeks=1:5:1 --vary Risks.PFSize=1:8:1 --vary "
      "Rules.SurvivalTurns.Short=1:1000:1 --curves 0 --threads 1 --out " +
      Quoted(out) + " 2>" + Quoted(err) + " & pid=$!; " +
      "for i in $(seq 600); do grep -q '] [1-9]' " + Quoted(err) +
      " 2>/dev/null && break; sleep 0.05; done; kill -INT $pid; wait $pid; echo $?";
  const auto r = orvtest::RunShell(command);
  EXPECT_EQ(r.Out, "1\n");
  // Standard error ends with the summary, followed by the interrupted message.
  const auto errors = Lines(orvtest::ReadFileBytes(err));
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(errors.back(), "orvandel-cli: sweep: interrupted");
  const std::string summary = errors[errors.size() - 2];
  const auto rows = Lines(orvtest::ReadFileBytes(out));
  ASSERT_GE(rows.size(), 2u) << summary;
  // Fewer rows than all 40000 variants, and the summary counts exactly the rows written. Each row
  // has 12 cells: variant, three keys, curve, valid and six figures.
  EXPECT_LT(rows.size(), 1u + 40000);
  EXPECT_NE(summary.find("variants=" + std::to_string(rows.size() - 1) + " "), std::string::npos)
      << summary;
  // Only completed variants, each whole.
  for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_EQ(CsvCells(rows[i]).size(), 12u);
}

// Every refusal ends with code 2, no standard output and exactly one line on standard error.
TEST_F(SweepCommandTest, BadInputEndsInOneUsageLine) {
  const std::string plan = Plan();
  struct Case {
    const char* Name;
    std::string Args;
    const char* Says;
  };
  // 400 x 400 = 160000 variants, which exceeds 100000. The plan runs from week kFirst + 3 to
  // kFirst + kWeeks - 1, so a --split in week kFirst lies before it and one in week kFirst +
  // kWeeks + 2 after it. Shards count from 0, so 2/2 is out of range.
  const Case cases[] = {
      {"unknown key", " --vary Risks.HoldingTime=1,2", "unknown key 'Risks.HoldingTime'"},
      {"empty list", " --vary Risks.PFSize=", "Risks.PFSize"},
      {"no key", " --vary =1,2", "--vary takes KEY="},
      {"step 0", " --vary Risks.PFSize=1:5:0", "the step of '1:5:0' is 0"},
      {"out of range", " --vary Risks.HoldingPeriodWeeks=0,1", "Risks.HoldingPeriodWeeks: 0"},
      {"wrong type", " --vary Risks.PFSize=x", "Risks.PFSize: expected a whole number"},
      {"too many", " --vary Risks.PFSize=1:400:1 --vary Risks.HoldingPeriodWeeks=1:400:1",
       "160000 variants, more than 100000 (give --force)"},
      {"no vary", "", "--vary KEY=VALUES is required"},
      {"split before the start", " --vary Risks.PFSize=2 --split " + Date(kFirst, 1), "--split"},
      {"split after the end", " --vary Risks.PFSize=2 --split " + Date(kFirst + kWeeks + 2, 1),
       "--split"},
      {"split not a day", " --vary Risks.PFSize=2 --split 2001", "--split"},
      {"shard", " --vary Risks.PFSize=2 --shard 2/2", "--shard"},
      {"threads", " --vary Risks.PFSize=2 --threads 0", "--threads"},
      {"not a wallet curve", " --vary Risks.PFSize=2 --curves 4", "curve 4 is not a wallet curve"},
  };
  for (const Case& c : cases) {
    const auto r = Run("sweep " + Db() + " --plan " + plan + c.Args);
    EXPECT_EQ(r.Code, 2) << c.Name << ": " << r.Err;
    EXPECT_TRUE(r.Out.empty()) << c.Name;
    const auto lines = Lines(r.Err);
    ASSERT_EQ(lines.size(), 1u) << c.Name << ": " << r.Err;
    EXPECT_NE(lines[0].find(c.Says), std::string::npos) << c.Name << ": " << lines[0];
  }
}

}  // namespace
