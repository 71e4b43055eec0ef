/*
 * Tests the tutorial gameplans at two levels. The name rules (the "T:" marker, trimming, watchlist
 * and broker names) and the plan contents need no database. Loading, broker choice, end-date
 * moves, removal, upgrade and the S&P 500 list refresh run on a fixture database. Before each test
 * the fixture writes sample files, with lines that must be rejected, and an ETF file into a
 * temporary folder, and seeds three index members. Every Load call therefore reads the same
 * sources. Small helpers read table names, list symbols and stored plans back, so the tests
 * compare plain sorted vectors.
 */
#include "engine/Tutorials.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameplanStore.h"
#include "store/PMDatabaseFixture.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

// Reads an eight-digit year-month-day text such as "20171110" into a trade date. The result of
// YahooToDate is not checked, so every date passed here is a literal known to parse.
TTradeDate Ymd(const char* AText) {
  TTradeDate d;
  TTradeDate::YahooToDate(d, AText);
  return d;
}

// A database with the samples folder and the ETF list of a CSI root at hand.
class TutorialsTest : public orvtest::PMDatabaseTest {
 protected:
  // A temporary folder that holds the samples folder and the UA root; FSources points into it.
  orvtest::TTempDir FFiles;
  TTutorialSources FSources;

  // The folders are created before any file is written, so WriteFileBytes has a place to put the
  // sample files. LastQuoteDate is fixed at 10 Nov 2017 so the plans built by Load have known
  // dates.
  void SetUp() override {
    PMDatabaseTest::SetUp();
    std::filesystem::create_directories(FFiles.Path() / "samples");
    std::filesystem::create_directories(FFiles.Path() / "UA" / "Data");
    FSources.SamplesPath = FFiles.File("samples");
    // The ETF file path comes from the UA root, the same way the program finds it under a CSI
    // root.
    FSources.EtfFile = TTutorialSources::EtfFileOf(FFiles.File("UA"));
    FSources.LastQuoteDate = Ymd("20171110");
    // Holds an empty line, a repeated AAPL and an over-long name, all three of which Load must
    // drop. Twenty_Analysts uses CRLF endings, and DivStocks holds an apostrophe spelling that
    // must also be dropped.
    Sample("Best_EPS_Collection", "AAPL\nAMZN\n\nAAPL\nNOTASYMBOLATALL\nBA\n");
    Sample("Twenty_Analysts", "CSCO\r\nCVX\r\n");
    Sample("DivStocks", "T\nDIS\nBAD'SYM\n");
    // Lines are number, symbol, name. "noise" has only one field, "3,DIA" has no name, and SPY
    // appears twice. The CSI test shows which of these lines survive.
    orvtest::WriteFileBytes(FSources.EtfFile,
                            "1,SPY,SPDR S&P 500\n2,QQQ,Invesco QQQ\nnoise\n3,DIA\n4,SPY,again\n");
    // Three index members, stored as the constituents that the "T: SnP500" list is built from.
    TSymbolInfoList members;
    for (const char* s : {"AAPL", "MSFT", "XOM"}) {
      TSymbolInfo i;
      i.Symbol = s;
      i.Name = s;
      members.Add(i);
    }
    Db().SP500ConstituentsUpdate(members);
  }
  // Writes samples/<ABase>.txt, replacing any earlier content, so a test can overwrite a sample
  // set up in SetUp.
  void Sample(const std::string& ABase, const std::string& AText) {
    orvtest::WriteFileBytes(FFiles.File("samples/" + ABase + ".txt"), AText);
  }
  // Returns the Name column sorted, so the expectations do not depend on insertion order. ATable
  // is pasted into the SQL text, so only a table name may be passed.
  std::vector<std::string> Names(const std::string& ATable) {
    std::vector<std::string> out;
    auto t = Db().GetUniTable("SELECT Name FROM " + ATable + " ORDER BY Name");
    for (; !t->Eof(); t->Next()) out.push_back(t->FieldAsString(0));
    return out;
  }
  // Returns the symbols of the watchlist with that name, sorted ascending, for exact vector
  // comparison.
  std::vector<std::string> Symbols(const std::string& AList) {
    TSymbolSortList l;
    Db().WatchlistDetails(l, Db().WatchlistID(AList));
    l.Sort(ASC);
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i) out.push_back(l[i]);
    return out;
  }
  // Loads a stored plan by name over empty-date defaults. A failed load or a non-empty warning is
  // recorded as a test failure, but the plan is still returned.
  TFGameplans Stored(const std::string& AName) {
    TFGameplans p = TFGameplans::Defaults(TTradeDate{});
    std::string warning;
    EXPECT_TRUE(GameplanLoad(Db(), p, Db().GameplanID(AName), warning));
    EXPECT_EQ(warning, "");
    return p;
  }
  // Saves a plan that is not a tutorial, using defaults at the last quote date, and returns the id
  // the save leaves in p.
  int UserPlan(const std::string& AName) {
    TFGameplans p = TFGameplans::Defaults(FSources.LastQuoteDate);
    p.Name = AName;
    GameplanSave(Db(), p, true);
    return p.idGameplan;
  }
};

}  // namespace

// Containment, not a prefix, makes a tutorial name: "ST: momentum" counts. Trim removes the first
// "T:" and one following space if there is one: "my T:plan T: x" becomes "my plan T: x". Matching
// is case-sensitive, so "t: lower" is not a tutorial. "T: snp500" counts as a tutorial name but
// maps to no tutorial and no list.
TEST(TutorialNames, ContainmentTrimAndWatchlistNames) {
  struct Case {
    const char* Name;
    bool IsTutorial;
    const char* Trimmed;
    const char* Watchlist;
    int Tutorial;
  };
  // Only the exact tutorial names get a tutorial number and a watchlist name. The MaxAbsReturn
  // plan has a number but no list.
  const Case cases[] = {
      {"T: Best15ETF", true, "Best15ETF", "T: ETF-collection", ttBest15ETF},
      {"T: Best12EPS", true, "Best12EPS", "T: Best_EPS_Collection", ttBest12EPS},
      {"T: BestCoveredStocks", true, "BestCoveredStocks", "T: Twenty_Analysts",
       ttBestCoveredStocks},
      {"T: BestDivStocks", true, "BestDivStocks", "T: DivStocks", ttBestDivStocks},
      {"T: SnP500", true, "SnP500", "T: SnP500", ttSnP500},
      {"T: MaxAbsReturn1000stocks2017", true, "MaxAbsReturn1000stocks2017", "", ttMaxAbsReturn},
      {"ST: momentum", true, "S momentum", "", -1},
      {"my T:plan T: x", true, "my plan T: x", "", -1},
      {"T:", true, "", "", -1},
      {"t: lower", false, "t: lower", "", -1},
      {"  plain  ", false, "  plain  ", "", -1},
      {"T: snp500", true, "snp500", "", -1},
  };
  // All four name functions are checked on every case, so a change to one rule shows up across all
  // spellings.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TTutorials::IsTutorial(c.Name), c.IsTutorial);
    EXPECT_EQ(TTutorials::Trim(c.Name), c.Trimmed);
    EXPECT_EQ(TTutorials::WatchlistName(std::string(c.Name)), c.Watchlist);
    EXPECT_EQ(TTutorials::TutorialOf(c.Name), c.Tutorial);
  }
  // The enum overload gives the same watchlist names. Broker names are numbered from the argument.
  EXPECT_EQ(TTutorials::WatchlistName(ttBestDivStocks), "T: DivStocks");
  EXPECT_EQ(TTutorials::WatchlistName(ttMaxAbsReturn), "");
  EXPECT_EQ(TTutorials::BrokerName(2), "T: Broker2");
}

// Broker1 (no dividend tax) is chosen only for a recognised tutorial plan with the Yahoo provider.
// CSI, a user plan whose name merely contains "T:", and a plain plan all get Broker2, which has 15
// dividend tax. Load runs first so both tutorial brokers exist.
TEST_F(TutorialsTest, SelectBrokerTakesBroker1OnlyForTutorialPlansWithYahoo) {
  TTutorials(Db()).Load(FSources);
  struct Case {
    TProvider Provider;
    const char* Plan;
    const char* Broker;
  };
  const Case cases[] = {
      {prYahoo, "T: SnP500", "T: Broker1"},
      {prYahoo, "T: MaxAbsReturn1000stocks2017", "T: Broker1"},
      {prCSI, "T: SnP500", "T: Broker2"},
      {prYahoo, "ST: momentum", "T: Broker2"},
      {prYahoo, "my plan", "T: Broker2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Plan);
    // The provider is stored before each case because SelectBroker reads it from the database.
    Db().ProviderSave(c.Provider);
    EXPECT_TRUE(TTutorials::SelectBroker(Db(), c.Plan));
    EXPECT_EQ(Db().Broker().Name, c.Broker);
    EXPECT_EQ(Db().Broker().DividendTax, std::string(c.Broker) == "T: Broker1" ? 0 : 15);
  }
}

// CSI is used so the ETF plan is loaded too and the loop covers every tutorial. The user plan "ST:
// momentum" is added after Load to show it is never touched, even though its name contains "T:".
TEST_F(TutorialsTest, SetBacktestEndDateMovesOnlyTheFirstFiveTutorials) {
  Db().ProviderSave(prCSI);
  TTutorials(Db()).Load(FSources);
  UserPlan("ST: momentum");
  const TTradeDate later = Ymd("20171201");
  for (int t = 0; t < TutorialCount; ++t) {
    const std::string name = TTutorials::GameplanName(static_cast<TTutorial>(t));
    SCOPED_TRACE(name);
    TFGameplans p = Stored(name);
    const TTradeDate before = p.Backtest.End_Date;
    // Every tutorial except MaxAbsReturn takes the new end. MaxAbsReturn keeps its fixed end of 30
    // Dec 2017.
    const bool moves = t != ttMaxAbsReturn;
    EXPECT_EQ(TTutorials::SetBacktestEndDate(Db(), p, later), moves);
    EXPECT_EQ(p.Backtest.End_Date, moves ? later : before);
    // Saved as changed: a reload sees the new end.
    EXPECT_EQ(Stored(name).Backtest.End_Date, moves ? later : before);
    // A second call finds nothing to do.
    EXPECT_FALSE(TTutorials::SetBacktestEndDate(Db(), p, later));
  }
  // The fixed end of the MaxAbsReturn plan survives the whole loop.
  EXPECT_EQ(Stored("T: MaxAbsReturn1000stocks2017").Backtest.End_Date, Ymd("20171230"));

  TFGameplans user = Stored("ST: momentum");
  const TTradeDate userEnd = user.Backtest.End_Date;
  EXPECT_FALSE(TTutorials::SetBacktestEndDate(Db(), user, later));
  EXPECT_EQ(Stored("ST: momentum").Backtest.End_Date, userEnd);
  // No quotes loaded: an empty date never becomes a plan's end.
  TFGameplans snp = Stored("T: SnP500");
  // The SnP500 plan already ends on "later" from the loop; an empty date returns false and leaves
  // that stored end in place.
  EXPECT_FALSE(TTutorials::SetBacktestEndDate(Db(), snp, TTradeDate{}));
  EXPECT_EQ(Stored("T: SnP500").Backtest.End_Date, later);
}

// With Yahoo there is no ETF plan or list, so five plans and four lists are written. The
// MaxAbsReturn plan has no list of its own.
TEST_F(TutorialsTest, LoadWritesFivePlansAndFourListsWithYahoo) {
  Db().ProviderSave(prYahoo);
  std::vector<TTutorialStates> reported;
  // The callback receives the tutorial states after each Load or Remove.
  TTutorials tutorials(Db(), [&](const TTutorialStates& s) { reported.push_back(s); });
  // An empty string from Load means no error.
  EXPECT_EQ(tutorials.Load(FSources), "");
  EXPECT_EQ(Names("Gameplans"),
            (std::vector<std::string>{"T: Best12EPS", "T: BestCoveredStocks", "T: BestDivStocks",
                                      "T: MaxAbsReturn1000stocks2017", "T: SnP500"}));
  EXPECT_EQ(Names("WatchLists"), (std::vector<std::string>{"T: Best_EPS_Collection", "T: DivStocks",
                                                           "T: SnP500", "T: Twenty_Analysts"}));
  ASSERT_EQ(reported.size(), 1u);
  // Under Yahoo only the first of the six flags is false, which lines up with the absent ETF plan.
  EXPECT_EQ(reported[0], (TTutorialStates{false, true, true, true, true, true}));
  // Empty, duplicate and over-long lines and unsafe spellings are left out.
  EXPECT_EQ(Symbols("T: Best_EPS_Collection"), (std::vector<std::string>{"AAPL", "AMZN", "BA"}));
  EXPECT_EQ(Symbols("T: Twenty_Analysts"), (std::vector<std::string>{"CSCO", "CVX"}));
  // The apostrophe symbol is gone and "T" sorts before nothing here, so the list is DIS then T
  // after sorting.
  EXPECT_EQ(Symbols("T: DivStocks"), (std::vector<std::string>{"DIS", "T"}));
  EXPECT_EQ(Symbols("T: SnP500"), (std::vector<std::string>{"AAPL", "MSFT", "XOM"}));
  // Each plan names its own list; the last one runs on the general list.
  EXPECT_EQ(Stored("T: Best12EPS").Watchlist.id, Db().WatchlistID("T: Best_EPS_Collection"));
  EXPECT_EQ(Stored("T: SnP500").Watchlist.id, Db().WatchlistID("T: SnP500"));
  // The MaxAbsReturn plan stores list id 0 with the general-list flag set instead of a list of its
  // own.
  const TFGameplans last = Stored("T: MaxAbsReturn1000stocks2017");
  EXPECT_EQ(last.Watchlist.id, 0);
  EXPECT_TRUE(last.Watchlist.GWLSelected);
  // Load adds the two tutorial brokers next to the default one.
  EXPECT_EQ(Names("Broker"), (std::vector<std::string>{"<default>", "T: Broker1", "T: Broker2"}));
}

// Under CSI the ETF list is read from the file found under the UA root, which gives a sixth plan
// and a fifth list.
TEST_F(TutorialsTest, LoadWithCsiReadsTheEtfListUnderTheCsiRoot) {
  Db().ProviderSave(prCSI);
  TTutorials tutorials(Db());
  tutorials.Load(FSources);
  // Six plans: the five from the Yahoo test plus "T: Best15ETF".
  EXPECT_EQ(Names("Gameplans").size(), 6u);
  EXPECT_EQ(Names("WatchLists").size(), 5u);
  // The second field of every line with two or more; "noise" has one.
  EXPECT_EQ(Symbols("T: ETF-collection"), (std::vector<std::string>{"DIA", "QQQ", "SPY"}));
  EXPECT_EQ(Stored("T: Best15ETF").Watchlist.id, Db().WatchlistID("T: ETF-collection"));
  // States() returns the same states that a callback would have been given, here all true.
  EXPECT_EQ(tutorials.States(), (TTutorialStates{true, true, true, true, true, true}));
  // Loading again overwrites: still one row per name.
  tutorials.Load(FSources);
  EXPECT_EQ(Names("Gameplans").size(), 6u);
  EXPECT_EQ(Names("WatchLists").size(), 5u);
  EXPECT_EQ(Names("Broker").size(), 3u);
}

// Missing or empty sources still produce every plan, but those plans store list id 0 instead of
// pointing to a list that was never written.
TEST_F(TutorialsTest, MissingSourcesLeavePlansWithoutAList) {
  Db().ProviderSave(prCSI);
  std::filesystem::remove(FSources.EtfFile);
  std::filesystem::remove(FFiles.File("samples/DivStocks.txt"));
  // A sample with only blank lines yields no symbols, so no list is created for it.
  Sample("Twenty_Analysts", "\n\n");
  TTutorials(Db()).Load(FSources);
  EXPECT_EQ(Names("Gameplans").size(), 6u);
  EXPECT_EQ(Names("WatchLists"), (std::vector<std::string>{"T: Best_EPS_Collection", "T: SnP500"}));
  for (const char* plan : {"T: Best15ETF", "T: BestCoveredStocks", "T: BestDivStocks"})
    EXPECT_EQ(Stored(plan).Watchlist.id, 0) << plan;

  // No samples folder configured at all.
  Db().ExecSQL("DELETE FROM WatchLists");
  // A copy of the sources with no samples folder, so only the index list can be built.
  TTutorialSources none = FSources;
  none.SamplesPath.clear();
  TTutorials(Db()).Load(none);
  // The lists were deleted first, so this check sees only what the second Load wrote: the index
  // list alone.
  EXPECT_EQ(Names("WatchLists"), (std::vector<std::string>{"T: SnP500"}));
  EXPECT_EQ(Stored("T: Best12EPS").Watchlist.id, 0);
}

// User items whose names contain "T:" must survive Remove, and so must a user broker with its own
// costs.
TEST_F(TutorialsTest, RemoveDeletesOnlyTutorialItemsAndReselectsTheBroker) {
  Db().ProviderSave(prYahoo);
  TSymbolSortList mine;
  mine.Add("AAPL");
  Db().WatchlistSave("ST: momentum list", mine);
  UserPlan("ST: momentum");
  TFBroker own = TFBroker::Defaults();
  own.Name = "My broker";
  own.TransactionCosts = 4.5f;
  Db().BrokerSave(own, true);

  std::vector<TTutorialStates> reported;
  TTutorials tutorials(Db(), [&](const TTutorialStates& s) { reported.push_back(s); });
  tutorials.Load(FSources);
  // Making Broker1 active shows that Remove has to move the selection off a broker it deletes.
  TTutorials::SelectBroker(Db(), "T: SnP500");
  ASSERT_EQ(Db().Broker().Name, "T: Broker1");

  tutorials.Remove();
  EXPECT_EQ(Names("Gameplans"), (std::vector<std::string>{"ST: momentum"}));
  EXPECT_EQ(Names("WatchLists"), (std::vector<std::string>{"ST: momentum list"}));
  // Only the tutorial brokers are deleted; the default broker and the user broker remain.
  EXPECT_EQ(Names("Broker"), (std::vector<std::string>{"<default>", "My broker"}));
  // After Remove the user broker is active again, with its 4.5 transaction costs intact.
  EXPECT_EQ(Db().Broker().Name, "My broker");
  EXPECT_FLOAT_EQ(Db().Broker().TransactionCosts, 4.5f);
  // Two reports, one from Load and one from Remove. The second report is all false, which is the
  // default-constructed state.
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[1], TTutorialStates{});
}

// Upgrade on a database without tutorials writes nothing. The broker table may hold at most the
// default row.
TEST_F(TutorialsTest, UpgradeReloadsOnlyWhenTutorialsWereLoaded) {
  Db().ProviderSave(prYahoo);
  TTutorials::Upgrade(Db(), FSources);
  EXPECT_TRUE(Names("Gameplans").empty());
  EXPECT_TRUE(Names("Broker").size() <= 1u);

  TTutorials(Db()).Load(FSources);
  // A user's damage to a tutorial and a left-over tutorial list are mended.
  TFGameplans p = Stored("T: SnP500");
  p.Risks.PFSize = 3;
  GameplanSave(Db(), p, true);
  // Deleting a tutorial plan leaves its list behind; Upgrade rewrites both.
  Db().GameplanDelete("T: Best12EPS");
  TTutorials::Upgrade(Db(), FSources);
  EXPECT_EQ(Names("Gameplans").size(), 5u);
  // After Upgrade the SnP500 plan is back at its tutorial portfolio size of 100.
  EXPECT_EQ(Stored("T: SnP500").Risks.PFSize, 100);
  EXPECT_EQ(Names("WatchLists").size(), 4u);
}

// With false and no list, RefreshSnP500 returns 0 and creates nothing. With true it creates the
// list and returns its id.
TEST_F(TutorialsTest, RefreshSnP500FollowsTheStoredMembersOnlyWhenTheListExists) {
  EXPECT_EQ(TTutorials::RefreshSnP500(Db(), false), 0);
  EXPECT_EQ(Db().WatchlistID("T: SnP500"), 0);
  const int id = TTutorials::RefreshSnP500(Db(), true);
  EXPECT_GT(id, 0);
  TSymbolInfoList members;
  TSymbolInfo i;
  i.Symbol = "NVDA";
  members.Add(i);
  // Replacing the stored members with NVDA alone checks that the refresh copies the new members.
  Db().SP500ConstituentsUpdate(members);
  // Once the list exists, false refreshes it under the same id and replaces its members with NVDA
  // only.
  EXPECT_EQ(TTutorials::RefreshSnP500(Db(), false), id);
  EXPECT_EQ(Symbols("T: SnP500"), (std::vector<std::string>{"NVDA"}));
}

// The fixed dates worked by hand: the weighting end is the start plus
// holding period x learning periods x 7 days.
TEST(TutorialPlans, ContentsOfTheSixPlans) {
  // The same last quote date as the fixture, so the built plans end on 10 Nov 2017 unless their
  // end is fixed.
  const TTradeDate last = Ymd("20171110");
  struct Case {
    TTutorial Tutorial;
    TProvider Provider;
    int PFSize;
    int Capital;
    const char* WeightingStart;
    const char* BacktestStart;
    const char* BacktestEnd;
    TTrade Trade;
    int MarCount;
    TSortOrder MarOrder;
  };
  // Best12EPS and BestDivStocks are listed for both providers because their MAR settings depend on
  // it. The Best12EPS, BestCoveredStocks and BestDivStocks backtest starts are each 63 days after
  // their weighting starts. For example, 30 Mar 1981 plus 63 days is 1 Jun 1981.
  const Case cases[] = {
      // 20 Jan 2008 + 1 x 9 x 7 = 63 days
      {ttBest15ETF, prCSI, 15, 60000, "20080120", "20080323", "20171110", ttLong, 40, DESC},
      {ttBest12EPS, prYahoo, 12, 60000, "19810330", "19810601", "20171110", ttLong, 80, ASC},
      {ttBest12EPS, prCSI, 12, 60000, "19810330", "19810601", "20171110", ttLong, 70, ASC},
      {ttBestCoveredStocks, prCSI, 12, 180000, "19840702", "19840903", "20171110", ttLong, 110,
       DESC},
      {ttBestDivStocks, prYahoo, 12, 60000, "19820425", "19820627", "20171110", ttLongShort, 66,
       DESC},
      {ttBestDivStocks, prCSI, 12, 60000, "19820425", "19820627", "20171110", ttLongShort, 66, ASC},
      // 13 x 9 x 7 = 819 days after 10 Dec 1984
      {ttSnP500, prCSI, 100, 500000, "19841210", "19870309", "20171110", ttLongShort, 210, ASC},
      // 30 Dec 2016 - 364 days
      {ttMaxAbsReturn, prCSI, 1000, 250000000, "20160101", "20161230", "20171230", ttLong, 1,
       soNONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TTutorials::GameplanName(c.Tutorial) +
                 (c.Provider == prYahoo ? " Yahoo" : " CSI"));
    // The second argument is the list id, and it is copied into the plan unchanged (7 here,
    // checked below).
    const TFGameplans p = TTutorials::BuildGameplan(c.Tutorial, 7, c.Provider, last);
    EXPECT_EQ(p.Name, TTutorials::GameplanName(c.Tutorial));
    EXPECT_EQ(p.Risks.PFSize, c.PFSize);
    EXPECT_EQ(p.Backtest.InitialCapital, c.Capital);
    EXPECT_EQ(p.Risks.Weighting.StartDate.AsYahooDateString(), c.WeightingStart);
    EXPECT_EQ(p.Backtest.Start_Date.AsYahooDateString(), c.BacktestStart);
    EXPECT_EQ(p.Backtest.End_Date.AsYahooDateString(), c.BacktestEnd);
    EXPECT_EQ(p.Risks.Trade, c.Trade);
    EXPECT_EQ(p.Rules.MAR.OrderCount, c.MarCount);
    EXPECT_EQ(p.Rules.MAR.Order, c.MarOrder);
    EXPECT_EQ(p.Risks.PriceWeighting, pwASP);
    EXPECT_EQ(p.Watchlist.id, 7);
    // Weighting is on for every plan except MaxAbsReturn. Where it is on, the worst-run criterion
    // is the weighting criterion.
    EXPECT_EQ(p.Risks.Weighting.IsSelected, c.Tutorial != ttMaxAbsReturn);
    if (c.Tutorial != ttMaxAbsReturn) {
      EXPECT_EQ(p.WorstRun.Criterion, p.Risks.Weighting.Criterion);
    }
    // Every tutorial is a plan the back test accepts.
    TFGameplans check = p;
    TErrorList errors;
    // The first error is printed on failure so a broken tutorial names its rule.
    EXPECT_TRUE(check.Verify(errors, last, 50)) << (errors.empty() ? "" : errors[0]);
  }
  // SnP500 alone sets a sector filter mask, turns filters and the worst run on, and sets different
  // long and short survival turns.
  const TFGameplans snp = TTutorials::BuildGameplan(ttSnP500, 1, prCSI, last);
  EXPECT_EQ(snp.Watchlist.Filters.Sectors, 0x7BFF);
  EXPECT_TRUE(snp.Watchlist.FiltersSelected);
  EXPECT_TRUE(snp.WorstRun.IsSelected);
  EXPECT_EQ(snp.Risks.HoldingPeriodWeeks, 13);
  EXPECT_EQ(snp.Rules.SurvivalTurns.Long, 28);
  EXPECT_EQ(snp.Rules.SurvivalTurns.Short, 14);
  // BestCoveredStocks differs by provider: only CSI turns on long survival turns and adaptive
  // stock counting.
  const TFGameplans covY = TTutorials::BuildGameplan(ttBestCoveredStocks, 1, prYahoo, last);
  const TFGameplans covC = TTutorials::BuildGameplan(ttBestCoveredStocks, 1, prCSI, last);
  EXPECT_FALSE(covY.Rules.SurvivalTurns.LongSelected);
  EXPECT_FALSE(covY.Rules.SurvivalTurns.AdaptiveStockCounting);
  EXPECT_TRUE(covC.Rules.SurvivalTurns.LongSelected);
  EXPECT_TRUE(covC.Rules.SurvivalTurns.AdaptiveStockCounting);
  // MaxAbsReturn holds forever, with a 52-week period, one learning period and 1000 ASP picks on
  // the general list.
  const TFGameplans max = TTutorials::BuildGameplan(ttMaxAbsReturn, 0, prCSI, last);
  EXPECT_TRUE(max.Risks.HoldingInfinite);
  EXPECT_EQ(max.Risks.HoldingPeriodWeeks, 52);
  EXPECT_EQ(max.Risks.Weighting.LearningPeriodHPs, 1);
  EXPECT_EQ(max.Rules.ASP.OrderCount, 1000);
  EXPECT_TRUE(max.Watchlist.GWLSelected);
}
