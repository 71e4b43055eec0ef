// orvandel-cli backtest with the portfolio outputs: the latest portfolio and
// its file, the portfolio history and the curve comparison, on four stocks
// of constant prices whose share numbers can be worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/QuotesTestDb.h"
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

// std::getline drops the empty field after a trailing separator, so it is added back: "a,b," gives
// {"a", "b", ""}. An empty line gives no fields.
std::vector<std::string> Split(const std::string& ALine, char ASep = ',') {
  std::vector<std::string> out;
  std::stringstream s(ALine);
  for (std::string f; std::getline(s, f, ASep);) out.push_back(f);
  if (!ALine.empty() && ALine.back() == ASep) out.push_back("");
  return out;
}

// Day 1 is the Monday and day 5 the Friday of a week, as the plan dates and the expected portfolio
// lines use them.
std::string Day(int AWeek, int ADay) {
  return TTradeDate::Date(static_cast<std::uint16_t>(AWeek), static_cast<std::uint8_t>(ADay))
      .AsYahooDateString();
}

// The "portfolio" line and the four "pick" lines after it.
std::vector<std::string> PortfolioLines(const std::string& AOut) {
  // Takes up to five lines from the first "portfolio " line; if the output ends sooner fewer come
  // back, and none when there is no such line. The callers assert five.
  const auto lines = Lines(AOut);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("portfolio ", 0) == 0)
      return std::vector<std::string>(
          lines.begin() + static_cast<long>(i),
          lines.begin() + static_cast<long>(std::min(lines.size(), i + 5)));
  return {};
}

// The data cover weeks 1 to 19; the plans start in week 3.
constexpr int kLastWeek = 19;
// Friday closes: the store helper writes 1.2 x the given price as the
// unadjusted Friday close.
const std::map<std::string, double> kFriday = {{"AAA", 12}, {"BBB", 24}, {"CCC", 60}, {"DDD", 8.4}};

// A small market of four stocks with flat prices, so every share number can be worked out from
// kFriday alone.
class BacktestPortfolioTest : public ::testing::Test {
 protected:
  orvtest::TTempDir FDir;
  // FDir is declared before FDb, so the folder exists when the path is built.
  std::string FDb = FDir.File("quotes.db3");
  // Numbers the plan files so that each Plan call writes a new file.
  int FPlans = 0;

  void SetUp() override {
    // The file is new, so creating the tables must report deInitialized.
    ASSERT_EQ(TKovoTables::Execute(FDb, false), TKovoTableError::deInitialized);
    {
      // The braces end the database object before the command runs on the same file.
      TPMDatabase db(FDb);
      std::vector<orvtest::TStockWeeks> stocks;
      for (const auto& [symbol, friday] : kFriday)
        stocks.push_back(orvtest::Stock(symbol, 1, std::vector<double>(kLastWeek, friday / 1.2)));
      orvtest::WriteQuotes(db, stocks, kLastWeek + 1);
      std::vector<TTradeDate> days;
      for (int w = 1; w <= kLastWeek; ++w)
        for (int d = 1; d <= 5; ++d)
          days.push_back(
              TTradeDate::Date(static_cast<std::uint16_t>(w), static_cast<std::uint8_t>(d)));
      // A calendar of all weekdays of weeks 1 to 19 for the back test to step through.
      db.SP500Save(orvtest::CalendarOf(days));
    }
    // The plans name the watchlist "All", so all four stocks must be imported before any backtest.
    const TRun r =
        Run("watchlist " + Quoted(FDb) + " import All " + Write("all.txt", "AAA\nBBB\nCCC\nDDD\n"));
    ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
  }
  // Answers the path already quoted, ready to paste into a command line.
  std::string Write(const std::string& AName, const std::string& AText) {
    const std::string path = FDir.File(AName);
    orvtest::WriteFileBytes(path, AText);
    return Quoted(path);
  }
  TRun Run(const std::string& AArgs) { return orvtest::RunCli(AArgs, FDir); }
  // Four picks from week 3 to AEndWeek; the name holds a comma and a quote.
  std::string Plan(const std::string& ARisks, int AEndWeek = kLastWeek) {
    return Write("plan" + std::to_string(++FPlans) + ".json",
                 R"({"Name":"Four, \"steady\"","WatchlistName":"All",
        "Rules":{"ADTL":{"IsSelected":false},"USP":{"IsSelected":false},"ASP":{"IsSelected":false},
                 "MAR":{"IsSelected":false},"TREND":{"IsSelected":false},
                 "SurvivalTurns":{"IsSelected":true,"Fallers":false,"Short":2}},
        "Risks":{)" + ARisks +
                     R"(},
        "Backtest":{"InitialCapital":40000,"Start_Date":")" +
                     Day(3, 1) + R"(","End_Date":")" + Day(AEndWeek, 5) + "\"}}");
  }
  std::string Backtest(const std::string& APlan, const std::string& AOptions) {
    // Every run asks for curve 5, whose file the history and comparison tests read back.
    return "backtest " + Quoted(FDb) + " --plan " + APlan + " --curves 5 " + AOptions;
  }
};

TEST_F(BacktestPortfolioTest, LatestPortfolioLinesAndExportFile) {
  // The export file goes into the temporary folder, beside the database.
  const std::string out = FDir.File("latest.csv");
  const TRun r = Run(Backtest(Plan(R"("PFSize":4,"HoldingPeriodWeeks":4)"),
                              "--latest-portfolio --out " + Quoted(out)));
  ASSERT_EQ(r.Code, 0) << r.Err;
  const auto lines = PortfolioLines(r.Out);
  ASSERT_EQ(lines.size(), 5u) << r.Out;
  // Weeks 3 .. 19 every 4 weeks: the last rebalancing is week 19; the next
  // Friday (week 23) lies beyond the data, and the Monday after week 19 is
  // not known, so the numbers rest on the Friday close.
  EXPECT_EQ(lines[0], "portfolio week=19 date=" + Day(19, 5) + " current=" + Day(20, 1) +
                          " next=" + Day(24, 1) + " next-due=0");
  // 40000 over four picks: 10000 per stock, truncated share numbers.
  std::vector<std::string> fileLines = {"Gameplan,\"Four, \"\"steady\"\"\"", "Date," + Day(19, 5),
                                        "Weighting,Equally weighted", "", "Symbol,Ratio,Number"};
  const std::regex pick(R"(pick symbol=(\w+) ratio=1\.00 number=(\d+))");
  for (int k = 0; k < 4; ++k) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1 + k], m, pick)) << lines[1 + k];
    const std::string symbol = m[1];
    // AAA: 10000 / 12 = 833.33, so 833 shares; DDD: 10000 / 8.4 = 1190.48, so 1190.
    EXPECT_EQ(std::stol(m[2]), static_cast<long>(10000 / kFriday.at(symbol))) << symbol;
    // The file's rows are expected in the order of the printed pick lines.
    fileLines.push_back(symbol + ",1.00," + std::string(m[2]));
  }
  std::string expected;
  for (const auto& l : fileLines) expected += l + "\n";
  EXPECT_EQ(orvtest::ReadFileBytes(out), expected);
}

// Each case changes one thing about the latest portfolio: when the next rebalancing falls, whether
// there is one at all, the weighting, and short positions.
TEST_F(BacktestPortfolioTest, LatestPortfolioVariants) {
  struct {
    const char* Name;
    std::string Risks;
    int EndWeek;
    std::string Options;
    std::string Head;
    std::string RatioPattern;
  } cases[] = {
      {"due: the data reach the next Friday", R"("PFSize":4,"HoldingPeriodWeeks":2)", 15,
       "--latest-portfolio",
       "portfolio week=15 date=" + Day(15, 5) + " current=" + Day(16, 1) + " next=" + Day(18, 1) +
           " next-due=1",
       "1\\.00"},
      {"hold: no next rebalancing", R"("PFSize":4,"HoldingInfinite":true)", kLastWeek,
       "--latest-portfolio",
       "portfolio week=3 date=" + Day(3, 5) + " current=" + Day(4, 1) + " next=- next-due=0",
       "1\\.00"},
      {"price weighting: equal share numbers", R"("PFSize":4,"HoldingPeriodWeeks":4)", kLastWeek,
       "--latest-portfolio --weighting price", "", "\\d\\.\\d\\d"},
      {"long-short 35 %",
       R"("PFSize":4,"HoldingPeriodWeeks":4,"Trade":"ttLongShort","HedgeRatio":35)", kLastWeek,
       "--latest-portfolio", "", "(1\\.00|-0\\.35)"},
  };
  // In "due" a two-week period rebalances at weeks 3, 5 .. 15, and the next Friday, week 17, lies
  // within the data. In "hold" the only rebalancing is week 3, so next is "-".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun r = Run(Backtest(Plan(c.Risks, c.EndWeek), c.Options));
    ASSERT_EQ(r.Code, 0) << r.Err;
    const auto lines = PortfolioLines(r.Out);
    ASSERT_EQ(lines.size(), 5u) << r.Out;
    // An empty Head leaves the header line unchecked.
    if (!c.Head.empty()) {
      EXPECT_EQ(lines[0], c.Head);
    }
    std::map<std::string, int> ratios;
    std::vector<long> numbers;
    for (int k = 0; k < 4; ++k) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(
          lines[1 + k], m,
          std::regex("pick symbol=\\w+ ratio=(" + c.RatioPattern + ") number=(-?\\d+)")))
          << lines[1 + k];
      // Counts how often each ratio text occurs; the share number is the last group, taken without
      // its sign, since short positions print negative numbers.
      ++ratios[m[1]];
      numbers.push_back(std::labs(std::stol(m[m.size() - 1])));
    }
    // The names are tested by their start; the long-short case expects two longs at 1.00 and two
    // shorts at -0.35, from HedgeRatio 35.
    if (std::string(c.Name).find("long-short") == 0) {
      EXPECT_EQ(ratios["1.00"], 2);
      EXPECT_EQ(ratios["-0.35"], 2);
    }
    if (std::string(c.Name).find("price") == 0) {
      // Ratios follow the price, so every stock gets about the same number of shares.
      for (long n : numbers)
        EXPECT_NEAR(static_cast<double>(n), static_cast<double>(numbers[0]), 1.0);
    }
  }
}

// The history is a CSV: a title, the rebalancing dates, the returns, the sides, then one row per
// pick holding a symbol for each rebalancing.
TEST_F(BacktestPortfolioTest, HistoryFileMatchesTheCurve) {
  const std::string history = FDir.File("history.csv");
  const TRun r = Run(Backtest(
      Plan(R"("PFSize":4,"HoldingPeriodWeeks":4)"),
      "--out " + Quoted(FDir.Path().string()) + " --portfolio-history " + Quoted(history)));
  ASSERT_EQ(r.Code, 0) << r.Err;
  // Five rebalancings (weeks 3, 7, 11, 15, 19), six rows, four returns.
  EXPECT_NE(r.Out.find("history columns=5 rows=6 returns=4\n"), std::string::npos) << r.Out;
  const auto lines = Lines(orvtest::ReadFileBytes(history));
  // Two heading lines plus the six rows the command reports.
  ASSERT_EQ(lines.size(), 2u + 6u);
  EXPECT_EQ(lines[0], "Portfolio history [Monday EquW NLV const.]");
  EXPECT_EQ(lines[1], TTradeDate::Date(3, 5).AsDateString() + "," +
                          TTradeDate::Date(7, 5).AsDateString() + "," +
                          TTradeDate::Date(11, 5).AsDateString() + "," +
                          TTradeDate::Date(15, 5).AsDateString() + "," +
                          TTradeDate::Date(19, 5).AsDateString());
  // The returns come from the curve's net liquidation value every 4 points.
  const auto curve = Lines(orvtest::ReadFileBytes(FDir.File("curve5.csv")));
  std::vector<float> nlv;
  // The third field of each curve row, after the header, is the value used for the returns; it is
  // read as float.
  for (std::size_t i = 1; i < curve.size(); ++i) nlv.push_back(std::stof(Split(curve[i])[2]));
  std::string returns;
  float d = nlv[0];
  // k = 4, 8, 12, 16 over the 17 points of weeks 3 .. 19. Each return is the change since the
  // previous rebalancing, taken as a percentage of the first value, not the previous one: from
  // 40000 to 40400 gives "1.00%". Each ends with a comma.
  for (std::size_t k = 4; k < nlv.size(); k += 4) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%,", static_cast<double>((nlv[k] - d) / (nlv[0] * 0.01f)));
    returns += buf;
    d = nlv[k];
  }
  EXPECT_EQ(lines[2], returns) << "a trailing empty field for the last rebalancing";
  EXPECT_EQ(lines[3], "Long,Long,Long,Long,Long");
  // Rows 4 to 7 each hold five of the four symbols, one per rebalancing.
  for (int row = 4; row < 8; ++row)
    EXPECT_TRUE(std::regex_match(lines[static_cast<std::size_t>(row)],
                                 std::regex(R"((AAA|BBB|CCC|DDD)(,(AAA|BBB|CCC|DDD)){4})")))
        << lines[static_cast<std::size_t>(row)];
}

// The comparison CSV has a header and one "date,difference" row per paired point, as many as the
// printed count.
TEST_F(BacktestPortfolioTest, CurveComparisonByDate) {
  const std::string csv = FDir.File("compare.csv");
  const TRun r = Run(Backtest(
      Plan(R"("PFSize":4,"HoldingPeriodWeeks":4)"),
      "--out " + Quoted(FDir.Path().string()) + " --compare-curve 5 --compare-csv " + Quoted(csv)));
  ASSERT_EQ(r.Code, 0) << r.Err;
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(r.Out, m, std::regex(R"(compare curve=5 benchmark=S&P500 points=(\d+)\n)")))
      << r.Out;
  const auto lines = Lines(orvtest::ReadFileBytes(csv));
  ASSERT_EQ(lines.size(), 1u + std::stoul(m[1]));
  EXPECT_EQ(lines[0], "date,difference");
  // At least one pair is required, so the date walk below checks something.
  ASSERT_GT(lines.size(), 1u);
  // Every paired date is a date of the curve, in order.
  const auto curve = Lines(orvtest::ReadFileBytes(FDir.File("curve5.csv")));
  std::vector<std::string> dates;
  for (std::size_t i = 1; i < curve.size(); ++i) dates.push_back(Split(curve[i])[1]);
  // at only moves forward, so the pairs must follow the curve's date order; a date missing from
  // the curve, or out of order, runs at past the end.
  std::size_t at = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto f = Split(lines[i]);
    ASSERT_EQ(f.size(), 2u) << lines[i];
    EXPECT_TRUE(std::regex_match(f[1], std::regex(R"(-?\d+\.\d\d)"))) << lines[i];
    while (at < dates.size() && dates[at] != f[0]) ++at;
    EXPECT_LT(at, dates.size()) << f[0] << " is not a curve date, or out of order";
  }
}

// Code 2 marks options refused before the run; code 1 marks a run that cannot give what was asked,
// such as weighting that needs ratios the plan does not have.
TEST_F(BacktestPortfolioTest, BadPortfolioOptions) {
  const std::string plan = Plan(R"("PFSize":4,"HoldingPeriodWeeks":4)");
  struct {
    const char* Name;
    std::string Options;
    int Code;
    std::string Err;
  } cases[] = {
      {"curve 6 cannot be compared", "--compare-curve 6 --compare-csv x.csv", 2,
       "--compare-curve: expected 5, 7 or 9, got '6'"},
      {"comparison without a file", "--compare-curve 5", 2, "--compare-csv"},
      {"weighting without the portfolio", "--weighting price", 2, "--latest-portfolio"},
      {"unknown weighting", "--latest-portfolio --weighting best", 2, "equal, price or opt"},
      {"optimised weighting without ratios", "--latest-portfolio --weighting opt", 1,
       "optimal weighting"},
      {"curve 9 without ratios", "--compare-curve 9 --compare-csv x.csv", 1, "optimal weighting"},
      {"export into a missing folder",
       "--latest-portfolio --out " + Quoted(FDir.File("no/such/x.csv")), 1,
       FDir.File("no/such/x.csv")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun r = Run(Backtest(plan, c.Options));
    EXPECT_EQ(r.Code, c.Code) << r.Err;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
  }
  // A plan that holds forever rebalances once, so its curve cannot be compared with the benchmark.
  const TRun hold = Run(Backtest(Plan(R"("PFSize":4,"HoldingInfinite":true)"),
                                 "--compare-curve 5 --compare-csv " + Quoted(FDir.File("c.csv"))));
  EXPECT_EQ(hold.Code, 1);
  EXPECT_NE(hold.Err.find("rebalances"), std::string::npos) << hold.Err;
}

}  // namespace
