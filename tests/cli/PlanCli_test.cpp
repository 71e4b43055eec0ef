// The plan and watchlist commands of orvandel-cli, run as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>

#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

using TRun = orvtest::TShellRun;

// AStderr: "2>&1" to read both streams together, "2>/dev/null" for standard output only.
TRun RunCli(const std::string& AArgs, const char* AStderr = "2>&1") {
  // AStderr goes after the arguments, so the redirection applies to the CLI; with "2>&1" the error
  // messages land in Out, which the error tests below rely on.
  const std::string cmd = std::string(ORVANDEL_CLI) + " " + AArgs + " " + AStderr;
  return orvtest::RunShell(cmd);
}

using orvtest::Quoted;

// A database with three stocks that have a history up to day 22000.
class PlanCliTest : public ::testing::Test {
 protected:
  orvtest::TTempDir FDir;
  // FDb is built from FDir, so FDir must stay declared first and exist when FDb is initialised.
  std::string FDb = FDir.File("plans.db3");

  void SetUp() override {
    ASSERT_EQ(TKovoTables::Execute(FDb, false), TKovoTableError::deInitialized);
    TPMDatabase db(FDb);
    TCompanyHistoryList list;
    for (const char* s : {"AAPL", "BRK.B", "MSFT"}) {
      TCompanyHistory h;
      h.Symbol = s;
      h.Status = ysOK;
      // Each history ends on day 22000, which comes back as the exported plan's default End_Date.
      h.DateStart = TTradeDate(7000);
      h.DateEnd = TTradeDate(22000);
      list.Add(h);
    }
    db.SaveHistoryList(list);
  }
  std::string Write(const std::string& AName, const std::string& AText) {
    const std::string path = FDir.File(AName);
    orvtest::WriteFileBytes(path, AText);
    // Returns the path already quoted, ready to be spliced into a command line.
    return Quoted(path);
  }
  TRun Cli(const std::string& AArgs, const char* AStderr = "2>&1") {
    // Puts the quoted database after the first word, so "watchlist list" becomes "watchlist 'DB'
    // list"; AArgs needs at least one space, otherwise the second substr starts past the end and
    // throws.
    return RunCli(
        AArgs.substr(0, AArgs.find(' ')) + " " + Quoted(FDb) + AArgs.substr(AArgs.find(' ')),
        AStderr);
  }
  std::vector<std::string> Symbols(const std::string& AWatchlist) {
    TPMDatabase db(FDb);
    TSymbolSortList list;
    // The list is sorted ascending, so the comparisons do not depend on the stored order.
    db.WatchlistDetails(list, db.WatchlistID(AWatchlist));
    list.Sort(ASC);
    return {list.begin(), list.end()};
  }
};

}  // namespace

TEST_F(PlanCliTest, WatchlistImportKeepsShortLinesOnceInTheProvidersSpelling) {
  // AAPL appears twice, BRK-B and BRK.B are the same symbol, the blank and fifteen-letter lines
  // are dropped and the CR is trimmed, which leaves 3 symbols.
  const std::string file =
      Write("tech.txt", "AAPL\nAAPL\n\nABCDEFGHIJKLMNO\nBRK-B\nBRK.B\nMSFT\r\n");
  // Standard error is discarded, so Out holds only the summary line.
  TRun r = Cli("watchlist import Tech " + file, "2>/dev/null");
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_EQ(r.Out, "id=1 name=Tech symbols=3 stored=new\n");
  EXPECT_EQ(Symbols("Tech"), (std::vector<std::string>{"AAPL", "BRK.B", "MSFT"}));

  // Importing again under the same name keeps id 1, reports replaced and holds only the two new
  // symbols.
  r = Cli("watchlist import Tech " + Write("two.txt", "MSFT\nIBM\n"));
  EXPECT_EQ(r.Out, "id=1 name=Tech symbols=2 stored=replaced\n");
  r = Cli("watchlist list");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "id,name,size\n1,Tech,2\n");
}

TEST_F(PlanCliTest, WatchlistImportTrimsLinesAndDropsThoseThatCannotBeSymbols) {
  // The spaces, tab and CR around IBM are trimmed, "A B" and "<html>" are dropped, and the second
  // IBM merges with the first, which leaves one symbol.
  TRun r = Cli("watchlist import Tidy " + Write("tidy.txt", "  IBM \t\r\nA B\n<html>\nIBM\n"));
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_EQ(Symbols("Tidy"), (std::vector<std::string>{"IBM"}));
}

TEST_F(PlanCliTest, WatchlistImportReportsTheLinesItDrops) {
  TRun r = Cli("watchlist import Mixed " + Write("mixed.txt", "AAPL\nA\"B\n\nIBM;DROP\nMSFT\n"),
               "2>/dev/null");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "id=1 name=Mixed symbols=2 stored=new\n");
  // Order matters in "2>&1 >/dev/null": standard error is pointed at the pipe first, then standard
  // output is discarded, so Out holds only the warning.
  r = Cli("watchlist import Mixed " + Write("mixed.txt", "AAPL\nA\"B\n\nIBM;DROP\nMSFT\n"),
          "2>&1 >/dev/null");
  EXPECT_EQ(r.Out, "2 lines are not symbols: A\"B, IBM;DROP\n");
  // Nothing dropped: nothing said.
  r = Cli("watchlist import Clean " + Write("clean.txt", "AAPL\n\n  \nMSFT\n"), "2>&1 >/dev/null");
  EXPECT_EQ(r.Out, "");
}

TEST_F(PlanCliTest, WatchlistImportUnderYahooUsesItsSpelling) {
  // With Yahoo saved as provider, the import spells BRK.B as BRK-B and SPX-I as ^GSPC, while ^DJI
  // is kept as it is.
  TPMDatabase(FDb).ProviderSave(prYahoo);
  TRun r = Cli("watchlist import Idx " + Write("idx.txt", "SPX-I\nBRK.B\n^DJI\n"));
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_EQ(Symbols("Idx"), (std::vector<std::string>{"BRK-B", "^DJI", "^GSPC"}));
}

TEST_F(PlanCliTest, PlanExportImportExportGivesTheSameText) {
  Cli("watchlist import Tech " + Write("tech.txt", "AAPL\nMSFT\n"));
  // The comma in the name makes the list command quote it as a CSV field, which the check at the
  // end expects.
  TRun r = Cli("plan import " + Write("p.json", R"({"Name":"Weekly, fallers","WatchlistName":"Tech",
                                  "Rules":{"SurvivalTurns":{"IsSelected":true}},
                                  "Risks":{"HoldingPeriodWeeks":4,"PFSize":2}})"));
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_EQ(r.Out, "id=1 name=Weekly, fallers stored=new\n");

  // The single quotes keep the name with its space and comma as one argument.
  const TRun first = Cli("plan export 'Weekly, fallers'", "2>/dev/null");
  ASSERT_EQ(first.Code, 0);
  EXPECT_NE(first.Out.find("\"WatchlistName\": \"Tech\""), std::string::npos) << first.Out;
  EXPECT_NE(first.Out.find("\"HoldingPeriodWeeks\": 4"), std::string::npos);
  // The end of the back test defaults to the end of the stored history.
  EXPECT_NE(first.Out.find("\"End_Date\": \"" + TTradeDate(22000).AsYahooDateString() + "\""),
            std::string::npos);

  // Importing the exported text replaces plan 1, and a second export must give the same bytes, so
  // an export followed by an import loses nothing.
  r = Cli("plan import " + Write("exported.json", first.Out));
  EXPECT_EQ(r.Out, "id=1 name=Weekly, fallers stored=replaced\n");
  EXPECT_EQ(Cli("plan export 'Weekly, fallers'", "2>/dev/null").Out, first.Out);

  r = Cli("plan list");
  EXPECT_EQ(r.Code, 0);
  // rfind with position 0 tests only the prefix, because the date field changes from run to run.
  EXPECT_EQ(r.Out.rfind("id,name,date\n1,\"Weekly, fallers\",", 0), 0u) << r.Out;
}

TEST_F(PlanCliTest, GeneralWatchlistNeedsNoName) {
  Cli("watchlist import Tech " + Write("tech.txt", "AAPL\nMSFT\nBRK.B\n"));
  TRun r =
      Cli("plan import " + Write("g.json", R"({"Name":"All","Watchlist":{"GWLSelected":true}})"));
  EXPECT_EQ(r.Code, 0) << r.Out;
  r = Cli("plan export All", "2>/dev/null");
  EXPECT_NE(r.Out.find("\"WatchlistName\": \"\""), std::string::npos) << r.Out;
}

TEST_F(PlanCliTest, InvalidPlanPrintsItsMessagesAndStoresNothing) {
  Cli("watchlist import Tech " + Write("tech.txt", "AAPL\nMSFT\n"));
  // A long-short trade with an odd size of 9 gives both messages under one heading; the plan is
  // refused with code 1.
  TRun out = Cli("plan import " + Write("bad.json", R"({"Name":"Bad","WatchlistName":"Tech",
                                                       "Risks":{"Trade":"ttLongShort","PFSize":9}})"),
                 "2>/dev/null");
  EXPECT_EQ(out.Code, 1);
  EXPECT_EQ(out.Out,
            "Risk reduction:\n"
            "If trade is long-short, trend-reversion/following must be selected\n"
            "If trade is long-short, sizing (#of picks) must be even\n");
  // A header alone shows that the refused plan was not stored.
  EXPECT_EQ(Cli("plan list").Out, "id,name,date\n");
}

TEST_F(PlanCliTest, BadInputEndsInOneLineErrorsAndStoresNothing) {
  Cli("watchlist import Tech " + Write("tech.txt", "AAPL\nMSFT\n"));
  struct {
    std::string Args;
    int Code;
    std::string Expect;
  } cases[] = {
      {"plan import " + Write("nowl.json", R"({"Name":"A","WatchlistName":"Nope"})"), 1,
       "watch list 'Nope' does not exist"},
      {"plan import " + Write("gwl.json", R"({"Name":"A","WatchlistName":"General watchlist"})"), 1,
       "Watchlist.GWLSelected"},
      {"plan import " + Write("cut.json", R"({"Name":"A","WatchlistName":"Tech","Risks":{)"), 1,
       "not a valid JSON file"},
      {"plan import " + Write("key.json", R"({"Name":"A","Risks":{"PFsize":3}})"), 1,
       "unknown key 'Risks.PFsize'"},
      {"plan import " + Write("noname.json", R"({"WatchlistName":"Tech"})"), 1, "needs a name"},
      {"plan import " + Quoted(FDir.File("missing.json")), 1, "cannot read"},
      // Only names the window could have stored, and no key said twice.
      {"plan import " + Write("long.json", R"({"Name":")" + std::string(32768, 'x') +
                                               R"(","WatchlistName":"Tech"})"),
       1, "Name: longer than 32767 characters"},
      {"plan import " + Write("nul.json", R"({"Name":"A\u0000B","WatchlistName":"Tech"})"), 1,
       "Name: holds a control character"},
      {"plan import " + Write("tab.json", R"({"Name":"A\tB","WatchlistName":"Tech"})"), 1,
       "Name: holds a control character"},
      {"plan import " + Write("blank.json", R"({"Name":"   ","WatchlistName":"Tech"})"), 1,
       "Name: a game plan needs a name"},
      {"plan import " + Write("tutorial.json", R"({"Name":"T: Best15ETF","WatchlistName":"Tech"})"),
       1, "you cannot save a tutorial"},
      {"plan import " +
           Write("twice.json",
                 R"({"Name":"A","WatchlistName":"Tech","Risks":{"PFSize":2,"PFSize":3}})"),
       1, "duplicate key 'Risks.PFSize'"},
      {"watchlist import '  ' " + Write("blank.txt", "AAPL\n"), 2, "a watch list needs a name"},
      {"plan export Nope", 1, "no game plan named 'Nope'"},
      {"plan frobnicate", 2, "usage: plan DB list"},
      {"plan export", 2, "usage:"},
      {"watchlist import Empty " + Write("empty.txt", "\n\nTHISISTOOLONG\n"), 1, "holds no symbol"},
      {"watchlist import Tech2 " + Quoted(FDir.File("missing.txt")), 1, "cannot read"},
      {"watchlist import 'General watchlist' " + Write("g.txt", "AAPL\n"), 1, "built-in"},
      {"watchlist list extra", 2, "usage: watchlist DB import NAME FILE"},
  };
  // Each case must print exactly one line on the combined streams, with the program prefix and the
  // expected text; code 1 is for bad content and code 2 for wrong usage. The long name is 32768
  // characters, one over the limit in its message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    TRun r = Cli(c.Args);
    EXPECT_EQ(r.Code, c.Code);
    EXPECT_NE(r.Out.find(c.Expect), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("orvandel-cli: "), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find('\n'), r.Out.size() - 1) << "one line";
  }
  // After all cases nothing was stored: there are still no plans, and Tech keeps its two symbols.
  EXPECT_EQ(Cli("plan list").Out, "id,name,date\n");
  EXPECT_EQ(Cli("watchlist list").Out, "id,name,size\n1,Tech,2\n");

  // RunCli is called directly, because Cli would insert FDb; a missing database is refused and the
  // command does not create the file.
  TRun missing = RunCli("plan " + Quoted(FDir.File("none.db3")) + " list");
  EXPECT_EQ(missing.Code, 1);
  EXPECT_NE(missing.Out.find("is not usable"), std::string::npos) << missing.Out;
  EXPECT_FALSE(std::filesystem::exists(FDir.File("none.db3")));
}
