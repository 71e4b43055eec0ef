// orvandel-cli portfolios DB --plan FILE over a small database written
// through the store, with a watch list imported as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "engine/QuotesTestDb.h"
#include "marketdata/CalendarFixture.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

using TRun = orvtest::TShellRun;

using orvtest::Quoted;

// Day 5 of week AWeek as a Yahoo date string; the command prints this day in the Friday column,
// and the plan takes it as its end date.
std::string Friday(int AWeek) {
  return TTradeDate::Date(static_cast<std::uint16_t>(AWeek), 5).AsYahooDateString();
}

// Four stocks over weeks 1 .. 8 (DDD from week 5); liquidity follows the
// price (3 x price + 0.5), so the most liquid are the dearest.
class PortfoliosCommandTest : public ::testing::Test {
 protected:
  // Declared before FDb, so it is constructed first; FDb's initializer already calls FDir.File.
  orvtest::TTempDir FDir;
  std::string FDb = FDir.File("quotes.db3");

  void SetUp() override {
    // Creates the empty tables; the test goes no further unless the file comes out freshly
    // initialized.
    ASSERT_EQ(TKovoTables::Execute(FDb, false), TKovoTableError::deInitialized);
    {
      // Scoped so that db's lifetime ends before the CLI is started on the same file.
      TPMDatabase db(FDb);
      // BBB alternates 20 and 5, so at 3 x price + 0.5 it is the most liquid stock in odd weeks
      // (60.5) and the least liquid in even weeks (15.5).
      orvtest::WriteQuotes(db,
                           {orvtest::Stock("AAA", 1, {10, 10, 10, 10, 10, 10, 10, 10}),
                            orvtest::Stock("BBB", 1, {20, 5, 20, 5, 20, 5, 20, 5}),
                            orvtest::Stock("CCC", 1, {15, 15, 15, 15, 15, 15, 15, 15}),
                            orvtest::Stock("DDD", 5, {30, 30, 30, 30})},
                           9);
      // A trading calendar of every weekday of weeks 1 .. 8, 40 days in all, saved with SP500Save.
      std::vector<TTradeDate> days;
      for (int w = 1; w <= 8; ++w)
        for (int d = 1; d <= 5; ++d)
          days.push_back(
              TTradeDate::Date(static_cast<std::uint16_t>(w), static_cast<std::uint8_t>(d)));
      db.SP500Save(orvtest::CalendarOf(days));
    }
    // The four symbols go in through a file, one per line; the plans below name this list unless a
    // test passes another.
    const TRun r =
        Run("watchlist " + Quoted(FDb) + " import All " + Write("all.txt", "AAA\nBBB\nCCC\nDDD\n"));
    ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
  }
  std::string Write(const std::string& AName, const std::string& AText) {
    const std::string path = FDir.File(AName);
    orvtest::WriteFileBytes(path, AText);
    return Quoted(path);
  }
  TRun Run(const std::string& AArgs) { return orvtest::RunCli(AArgs, FDir); }
  // A plan over weeks 3 .. ALastWeek with the given rules and risks (JSON members).
  TRun Portfolios(const std::string& ARules, const std::string& ARisks,
                  const std::string& AWatchlist = "All", int ALastWeek = 7) {
    // ARules and ARisks are spliced into the raw JSON unchecked, so a test can pass unknown or
    // conflicting members. Start is day 1 of week 3.
    const std::string plan = R"({"Name":"p","WatchlistName":")" + AWatchlist + R"(",
        "Rules":{)" + ARules +
                             R"(},"Risks":{)" + ARisks + R"(},
        "Backtest":{"Start_Date":")" +
                             TTradeDate::Date(3, 1).AsYahooDateString() + R"(","End_Date":")" +
                             Friday(ALastWeek) + R"("}})";
    // Each call rewrites plan.json, so only the latest plan exists on disk.
    return Run("portfolios " + Quoted(FDb) + " --plan " + Write("plan.json", plan));
  }
};

// The two most liquid stocks every week, linked two weeks later.
TEST_F(PortfoliosCommandTest, PrintsEveryPickWithItsLink) {
  // Week 3 trace: liquidity is BBB 60.5, CCC 45.5 and AAA 30.5, so BBB and CCC take ranks 0 and 1
  // out of 3 stocks. DDD joins in week 5, and the count becomes 4. With a two-week holding period,
  // only the picks of weeks 3 and 5 show a NextRank. BBB in week 3 is rank 1 in week 5, and week
  // 5's DDD and BBB hold ranks 0 and 1 again in week 7. Every other row shows -1.
  const TRun r =
      Portfolios(R"("ADTL":{"IsSelected":true,"Min":0,"Max":1000,"Order":"DESC","OrderCount":2})",
                 R"("PFSize":2,"HoldingPeriodWeeks":2)", "All", 8);
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::string expected =
      "idWeek,Friday,CountBeforePick,Rank,Symbol,NextRank\n"
      "3," +
      Friday(3) +
      ",3,0,BBB,1\n"
      "3," +
      Friday(3) +
      ",3,1,CCC,-1\n"
      "4," +
      Friday(4) +
      ",3,0,CCC,-1\n"
      "4," +
      Friday(4) +
      ",3,1,AAA,-1\n"
      "5," +
      Friday(5) +
      ",4,0,DDD,0\n"
      "5," +
      Friday(5) +
      ",4,1,BBB,1\n"
      "6," +
      Friday(6) +
      ",4,0,DDD,-1\n"
      "6," +
      Friday(6) +
      ",4,1,CCC,-1\n"
      "7," +
      Friday(7) +
      ",4,0,DDD,-1\n"
      "7," +
      Friday(7) +
      ",4,1,BBB,-1\n"
      "8," +
      Friday(8) +
      ",4,0,DDD,-1\n"
      "8," +
      Friday(8) + ",4,1,CCC,-1\n";
  EXPECT_EQ(r.Out, expected);
}

TEST_F(PortfoliosCommandTest, AWeekWithoutPicksPrintsOneEmptyRow) {
  // Liquidity of at least 50 needs a price of 16.5: only BBB in odd weeks, DDD from week 5.
  const TRun r = Portfolios(R"("ADTL":{"IsSelected":true,"Min":50,"Max":1000})", R"("PFSize":2)");
  ASSERT_EQ(r.Code, 0) << r.Err;
  // CountBeforePick is the number of stocks left after the Min bound: 1 in week 3 (BBB at 60.5)
  // and 0 in week 4. Week 4's row keeps its week and day, with empty rank, symbol and link. The
  // trailing "\n5," shows that week 5 follows that empty row.
  EXPECT_NE(r.Out.find("\n3," + Friday(3) + ",1,0,BBB,-1\n4," + Friday(4) + ",0,,,\n5,"),
            std::string::npos)
      << r.Out;
}

TEST_F(PortfoliosCommandTest, BadPlansAndArguments) {
  struct TCase {
    const char* Name;
    // When Args is empty, the plan is built from Rules, Risks and Watchlist; otherwise Args is the
    // whole command line.
    std::string Args;  // empty: the plan below
    std::string Rules, Risks, Watchlist;
    // Plan errors end with 1; a missing --plan option ends with 2 and the usage text.
    int Code;
    std::string Err;  // a piece of standard error
  } cases[] = {
      {"no such watch list", "", "", R"("PFSize":2)", "Nope", 1, "No watchlist selected"},
      {"odd long-short", "", R"("SurvivalTurns":{"IsSelected":true})",
       R"("PFSize":3,"Trade":"ttLongShort")", "All", 1,
       "If trade is long-short, sizing (#of picks) must be even"},
      {"unknown key", "", R"("Bogus":1)", "", "All", 1, "Bogus"},
      {"no plan option", "portfolios " + Quoted(FDb), "", "", "", 2, "usage"},
      {"missing plan file",
       "portfolios " + Quoted(FDb) + " --plan " + Quoted(FDir.File("none.json")), "", "", "", 1,
       "none.json"},
  };
  for (const TCase& c : cases) {
    const TRun r = c.Args.empty() ? Portfolios(c.Rules, c.Risks, c.Watchlist) : Run(c.Args);
    EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Name << ": " << r.Err;
    // A refused plan or argument leaves standard output empty.
    EXPECT_EQ(r.Out, "") << c.Name;
  }
}

}  // namespace
