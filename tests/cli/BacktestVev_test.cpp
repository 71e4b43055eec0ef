// The curve-statistics line of orvandel-cli backtest over a small database
// written through the store.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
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

using orvtest::Quoted;

// Number of weeks of quotes and of calendar written. Weeks 1 to 40 are used throughout.
constexpr int kWeeks = 40;

// Three stocks over weeks 1 .. 40 with their own swings; the index's Monday
// values swing too, so the benchmark has a beta to measure.
class BacktestVevTest : public ::testing::Test {
 protected:
  // FDir is declared before FDb because FDb's initializer calls FDir.File. Members are built in
  // declaration order.
  orvtest::TTempDir FDir;
  std::string FDb = FDir.File("quotes.db3");

  void SetUp() override {
    // Creates the tables in a fresh file. Execute must report deInitialized for a new database.
    ASSERT_EQ(TKovoTables::Execute(FDb, false), TKovoTableError::deInitialized);
    {
      // db lives only inside this block, so its connection is closed before the command line tool
      // opens the same file.
      TPMDatabase db(FDb);
      std::vector<orvtest::TStockWeeks> stocks;
      int s = 0;
      for (const char* symbol : {"AAA", "BBB", "CCC"}) {
        std::vector<double> prices;
        // Each symbol swings by at most 3 around its own base: AAA 20, BBB 25 and CCC 30. Prices
        // therefore stay above 17.
        for (int i = 0; i < kWeeks; ++i) prices.push_back(20 + 5 * s + 3 * std::sin(0.7 * i + s));
        stocks.push_back(orvtest::Stock(symbol, 1, prices));
        ++s;
      }
      orvtest::WriteQuotes(db, stocks, kWeeks + 1);
      std::vector<TTradeDate> days;
      // Five trading days for each of weeks 1 to 40.
      for (int w = 1; w <= kWeeks; ++w)
        for (int d = 1; d <= 5; ++d)
          days.push_back(
              TTradeDate::Date(static_cast<std::uint16_t>(w), static_cast<std::uint8_t>(d)));
      TSP500WeekData weeks = orvtest::CalendarOf(days);
      for (int w = 1; w <= kWeeks; ++w) {
        TSP500WeekRecord& r = weeks.Week[static_cast<std::size_t>(w)];
        // The Monday and Friday index values are equal and swing between 96 and 104. The DJIA
        // values are ten times those.
        r.SP500M = r.SP500F = 100 + 4 * std::sin(0.9 * w);
        r.DJIAM = r.DJIAF = 10 * r.SP500M;
      }
      db.SP500Save(weeks);
    }
    std::string out;
    // The plan below names watch list All, so all three symbols must be imported first.
    ASSERT_EQ(
        Run("watchlist " + Quoted(FDb) + " import All " + Write("all.txt", "AAA\nBBB\nCCC\n"), out),
        0);
  }
  std::string Write(const std::string& AName, const std::string& AText) {
    const std::string path = FDir.File(AName);
    orvtest::WriteFileBytes(path, AText);
    return Quoted(path);
  }
  int Run(const std::string& AArgs, std::string& AOut) {
    // Standard error is discarded, so only standard output reaches AOut.
    const std::string cmd = std::string(ORVANDEL_CLI) + " " + AArgs + " 2>/dev/null";
    orvtest::TShellRun r = orvtest::RunShell(cmd);
    AOut = r.Out;
    return r.Code;
  }
  // The "vev" line of a back test over weeks 3 .. 38 (empty when none).
  std::string VevOf(const std::string& ARisks, const std::string& AOptions = "") {
    // ARisks is pasted in as raw JSON members. The back test runs from Monday of week 3 to Friday
    // of week 38 with a capital of 10000.
    const std::string plan =
        R"({"Name":"p","WatchlistName":"All","Rules":{"ADTL":{"IsSelected":true,"Min":0,"Max":1000}},
        "Risks":{)" +
        ARisks + R"(},"Backtest":{"InitialCapital":10000,"Start_Date":")" +
        TTradeDate::Date(3, 1).AsYahooDateString() + R"(","End_Date":")" +
        TTradeDate::Date(38, 5).AsYahooDateString() + R"("}})";
    std::string out;
    // EXPECT is used, not ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(
        Run("backtest " + Quoted(FDb) + " --plan " + Write("plan.json", plan) + AOptions, out), 0)
        << out;
    // The search needs a newline before "vev ", so the line is found only after some earlier
    // output. The returned text excludes the line break.
    const std::size_t at = out.find("\nvev ");
    if (at == std::string::npos) return {};
    return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  }
};

TEST_F(BacktestVevTest, PrintsTheComparisonAfterTheCurveLines) {
  const std::string line = VevOf(R"("PFSize":2,"HoldingPeriodWeeks":1)");
  EXPECT_EQ(line.rfind("vev valid=1 sharpe=", 0), 0u) << line;
  for (const char* key :
       {" sharpe_bench=", " risk=", " risk_bench=", " vev=", " vev_bench=", " alpha=", " beta="})
    EXPECT_NE(line.find(key), std::string::npos) << key;
  EXPECT_EQ(line.find("nan"), std::string::npos);
  EXPECT_EQ(line.find("inf"), std::string::npos);
}

TEST_F(BacktestVevTest, InsufficientDataOrNoComparedCurve) {
  // An endless holding period, or a two-week one, does not give enough points for the comparison.
  // Curves 0 and 1 give no vev line at all.
  EXPECT_EQ(VevOf(R"("PFSize":2,"HoldingInfinite":true)"), "vev valid=0 insufficient data");
  EXPECT_EQ(VevOf(R"("PFSize":2,"HoldingPeriodWeeks":2)"), "vev valid=0 insufficient data");
  EXPECT_EQ(VevOf(R"("PFSize":2,"HoldingPeriodWeeks":1)", " --curves 0,1"), "");
}

}  // namespace
