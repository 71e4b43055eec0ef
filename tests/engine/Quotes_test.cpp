// The quotes manager over small databases written through the store.
#include "engine/Quotes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuotesTestDb.h"
#include "store/PMDatabaseFixture.h"

using namespace orv;
using orvtest::Rec;
using orvtest::Stock;
using orvtest::TStockWeeks;

namespace {

// Three stocks whose histories start in weeks 2, 2 and 5 of an index that
// ends in week 8: weeks 0..8 hold 0, 0, 2, 2, 2, 3, 3, 3, 3 stocks.
// BBB has an invalid Monday in week 4 and an invalid Friday in week 6; CCC
// skips week 7 (no row), so that slot keeps "nothing valid".
std::vector<TStockWeeks> ThreeStocks() {
  // AAA and BBB cover weeks 2 to 8 with prices 10..16 and 20..26. CCC covers weeks 5 to 8 with
  // prices 30..33 before week 7 is removed.
  TStockWeeks a = Stock("AAA", 2, {10, 11, 12, 13, 14, 15, 16});
  TStockWeeks b = Stock("BBB", 2, {20, 21, 22, 23, 24, 25, 26});
  // Vector index 2 is week 4, because the weeks start at 2.
  b.Weeks[2].WeekStatus = wfNoFirstDay;
  // Vector index 4 is week 6.
  b.Weeks[4].WeekStatus = wfNoLastDay | wfNoADTL;
  TStockWeeks c = Stock("CCC", 5, {30, 31, 32, 33});
  // CCC now holds prices 30, 31 and 33 at positions 0 to 2. Stock writes them positionally, so
  // WriteThree stores CCC by hand at weeks 5, 6 and 8.
  c.Weeks.erase(c.Weeks.begin() + 2);  // week 7
  return {a, b, c};
}

class QuotesTest : public orvtest::PMDatabaseTest {
 protected:
  void Write(const std::vector<TStockWeeks>& AStocks, int AWeeks) {
    orvtest::WriteQuotes(Db(), AStocks, AWeeks);
  }
  // Loads ThreeStocks (CCC's last week is written as week 8).
  void LoadThree() {
    auto stocks = ThreeStocks();
    WriteThree(stocks);
    ASSERT_TRUE(FQuotes.Load()) << FQuotes.LoadError();
  }
  // AAA and BBB go through WriteQuotes with 9 index weeks. CCC is saved in two blocks, from offset
  // 5 and from offset 8. The stored histories are read back and saved again with CCC's added, and
  // symbols per week is recomputed last so that CCC is counted.
  void WriteThree(std::vector<TStockWeeks>& AStocks) {
    // CCC: weeks 5, 6 and 8 are stored, week 7 is not.
    Write({AStocks[0], AStocks[1]}, 9);
    TShareDataList c;
    c.SetOffset(5);
    c.Add(AStocks[2].Weeks[0]);
    c.Add(AStocks[2].Weeks[1]);
    Db().QuotesSave("CCC", &c);
    c.Clear();
    c.SetOffset(8);
    c.Add(AStocks[2].Weeks[2]);
    Db().QuotesSave("CCC", &c);
    TCompanyHistoryList h;
    auto all = Db().CreateHistoryList(coNone);
    for (const TCompanyHistory& e : *all) h.Add(e);
    TCompanyHistory ch;
    ch.Symbol = "CCC";
    ch.Status = ysNotActive;
    ch.DateStart = TTradeDate::Date(5, 5);
    ch.DateEnd = TTradeDate::Date(8, 5);
    h.Add(ch);
    Db().SaveHistoryList(h);
    Db().SymbolsPerWeekSave();
  }
  void Sql(const std::string& ASQL) { Db().ExecSQL(ASQL); }

  // Built without a database and attached in SetUp, after the base fixture's SetUp has run.
  TQuotesManager FQuotes{nullptr};
  void SetUp() override {
    PMDatabaseTest::SetUp();
    FQuotes.Initialize(&Db());
  }
};

// Compares every field exactly, for both the Friday and the Monday value of the week.
void ExpectSameRecord(const TShareWeekData& A, const TShareWeekData& B, const std::string& AWhere) {
  SCOPED_TRACE(AWhere);
  EXPECT_EQ(A.WeekStatus, B.WeekStatus);
  EXPECT_EQ(A.ADTL, B.ADTL);
  EXPECT_EQ(A.Risk, B.Risk);
  EXPECT_EQ(A.MAR, B.MAR);
  for (TTradingDays d : {LTDoW, FTDoW}) {
    EXPECT_EQ(A.ShareValue[d].USP, B.ShareValue[d].USP);
    EXPECT_EQ(A.ShareValue[d].ASP, B.ShareValue[d].ASP);
    EXPECT_EQ(A.ShareValue[d].CSplit, B.ShareValue[d].CSplit);
    EXPECT_EQ(A.ShareValue[d].CDiv, B.ShareValue[d].CDiv);
  }
}

}  // namespace

TEST_F(QuotesTest, LoadReadsEveryStoredValueBackAtItsWeekAndMemoryIndex) {
  auto stocks = ThreeStocks();
  WriteThree(stocks);
  std::vector<std::string> messages;
  int progress = 0;
  // The first callback collects the status messages and the second counts progress steps.
  ASSERT_TRUE(
      FQuotes.Load([&](const std::string& m) { messages.push_back(m); }, [&] { ++progress; }))
      << FQuotes.LoadError();
  EXPECT_EQ(FQuotes.DataAvailable(), qdNormal);
  EXPECT_EQ(FQuotes.LoadError(), "");
  EXPECT_EQ(messages, (std::vector<std::string>{"Loading historical data", ""}));
  // 7 AAA rows + 7 BBB rows + 3 CCC rows = 17 stored rows.
  EXPECT_EQ(FQuotes.RecordsLoaded(), 17);
  // A table below 1000 rows is measured and the size kept; the progress
  // step is then round(17 / 100) = 0: one call per row.
  EXPECT_EQ(Db().Settings().QuotesTableSize, 17);
  EXPECT_EQ(progress, 17);
  // The history span runs from the Friday of week 2 (AAA and BBB) to the Friday of week 8.
  EXPECT_EQ(FQuotes.HistoryStart(), TTradeDate::Date(2, 5));
  EXPECT_EQ(FQuotes.HistoryEnd(), TTradeDate::Date(8, 5));

  // Memory indexes follow the history start; the lookups map both ways.
  EXPECT_EQ(FQuotes.GetSymbolID("CCC"), 2);
  EXPECT_LE(FQuotes.GetSymbolID("AAA"), 1);
  EXPECT_LE(FQuotes.GetSymbolID("BBB"), 1);
  EXPECT_EQ(FQuotes.GetSymbolID("DDD"), -1);
  EXPECT_EQ(FQuotes.GetSymbolID("aaa"), -1);  // case-sensitive
  for (const char* s : {"AAA", "BBB", "CCC"})
    EXPECT_EQ(FQuotes.SymbolLookup().SymbolOf(FQuotes.GetSymbolID(s)), s);
  EXPECT_EQ(Db().SymbolLookup(), &FQuotes.SymbolLookup());

  ASSERT_EQ(FQuotes.Quotes().WeekCount(), 9);
  const int perWeek[] = {0, 0, 2, 2, 2, 3, 3, 3, 3};
  for (int w = 0; w < 9; ++w) EXPECT_EQ(FQuotes.NumberOfStocks(w), perWeek[w]) << "week " << w;
  // 18 slots, the sum of the per-week counts above. This is one more than the 17 rows loaded,
  // because CCC's empty week 7 has a slot too.
  EXPECT_EQ(FQuotes.Quotes().RecordCount(), 18);
  EXPECT_EQ(FQuotes.Quotes().MemoryBytes(), 18 * 96 + 10 * 8);

  const int cWeeks[] = {5, 6, 8};
  for (int s = 0; s < 3; ++s) {
    const int id = FQuotes.GetSymbolID(stocks[s].Symbol);
    for (std::size_t i = 0; i < stocks[s].Weeks.size(); ++i) {
      // CCC's vector positions 0, 1 and 2 are weeks 5, 6 and 8.
      const int week = s == 2 ? cWeeks[i] : stocks[s].FirstWeek + static_cast<int>(i);
      pShareWeekData r = nullptr;
      ASSERT_TRUE(FQuotes.GetWeekValues(r, week, id));
      ExpectSameRecord(*r, stocks[s].Weeks[i], stocks[s].Symbol + " week " + std::to_string(week));
    }
  }
  // The slot without a row: nothing valid, zero values.
  pShareWeekData gap = nullptr;
  ASSERT_TRUE(FQuotes.GetWeekValues(gap, 7, 2));
  ExpectSameRecord(*gap, TQuotes::EmptyRecord(), "gap");
  EXPECT_EQ(gap->WeekStatus, 3);
  EXPECT_EQ(gap->ShareValue[LTDoW].CSplit, 0);
}

TEST_F(QuotesTest, SecondLoadFromTheSameSourceDoesNothingAndABackupSwitchesTheSource) {
  LoadThree();
  EXPECT_TRUE(FQuotes.Verify());
  int messages = 0;
  // A second Load from the same source returns true and reports no messages.
  EXPECT_TRUE(FQuotes.Load([&](const std::string&) { ++messages; }, {}));
  EXPECT_EQ(messages, 0);

  // A collection starts: the old quotes move to the backups and new ones
  // are written into the live tables.
  ASSERT_TRUE(Db().QuotesBackupCreate());
  // Creating the backup changes the source, so Verify fails until the data is reloaded.
  EXPECT_FALSE(FQuotes.Verify());
  Write({Stock("NEW", 0, {1, 2, 3})}, 3);

  std::vector<std::string> seen;
  ASSERT_TRUE(FQuotes.Load([&](const std::string& m) { seen.push_back(m); }, {}))
      << FQuotes.LoadError();
  EXPECT_EQ(FQuotes.DataAvailable(), qdBackup);
  EXPECT_TRUE(FQuotes.Verify());
  EXPECT_EQ(seen.front(), "Loading historical backup data");
  // The backup load ignores NEW in the live tables and keeps the old 9 weeks. AAA's Friday
  // adjusted price in week 8 is Rec(16)'s, which is 16.
  EXPECT_EQ(FQuotes.GetSymbolID("NEW"), -1);
  EXPECT_EQ(FQuotes.Quotes().WeekCount(), 9);
  double v = 0;
  ASSERT_TRUE(FQuotes.GetValue(v, svASPF, 8, FQuotes.GetSymbolID("AAA")));
  EXPECT_EQ(v, 16);

  // The run ends: the backups go and the live tables are read.
  Db().QuotesBackupDestroy();
  // With the backups gone, the live tables hold only NEW: it becomes index 0 with 3 weeks, and its
  // week 2 Friday adjusted price is 3.
  EXPECT_FALSE(FQuotes.Verify());
  ASSERT_TRUE(FQuotes.Load()) << FQuotes.LoadError();
  EXPECT_EQ(FQuotes.DataAvailable(), qdNormal);
  EXPECT_EQ(FQuotes.GetSymbolID("AAA"), -1);
  ASSERT_EQ(FQuotes.GetSymbolID("NEW"), 0);
  ASSERT_TRUE(FQuotes.GetValue(v, svASPF, 2, 0));
  EXPECT_EQ(v, 3);
  EXPECT_EQ(FQuotes.Quotes().WeekCount(), 3);
}

TEST_F(QuotesTest, BadRowsStopTheLoadWithTheReasonAndLeaveNothingLoaded) {
  const std::string insert =
      "INSERT INTO Quotes (idWeek,Symbol,WeekStatus,ADTL,USPM,ASPM,CSplitM,CDivM,USPF,ASPF,"
      "CSplitF,CDivF,Risk,MAR) VALUES ";
  struct {
    const char* Name;
    std::string Sql;
    std::string Error;
  } cases[] = {
      {"negative week", insert + "(-1,'AAA',0,1,1,1,1,0,1,1,1,0,0,0)",
       "Database integrity error. Symbol=AAA, week=-1"},
      {"week past the weeks", insert + "(9,'BBB',0,1,1,1,1,0,1,1,1,0,0,0)",
       "Database integrity error. Symbol=BBB, week=9"},
      {"unknown symbol", insert + "(3,'ZZZ',0,1,1,1,1,0,1,1,1,0,0,0)",
       "Database integrity error. Symbol=ZZZ"},
      // CCC's history starts in week 5; week 3 holds indexes 0 and 1 only.
      {"index beyond the week's row", insert + "(3,'CCC',0,1,1,1,1,0,1,1,1,0,0,0)",
       "Database integrity error. Memory location error!"},
      {"symbols per week longer than the stock list",
       "UPDATE SymbolsPerWeek SET NrOfSymbols=4 WHERE idWeek=8",
       "Database integrity error. SymbolsPerWeek: week=8, symbols=4"},
      {"symbols per week with a gap", "DELETE FROM SymbolsPerWeek WHERE idWeek=3",
       "Database integrity error. SymbolsPerWeek: week=4, symbols=2"},
  };
  auto stocks = ThreeStocks();
  WriteThree(stocks);
  // A known table size: the load then writes nothing, so each bad change
  // can be rolled back after its case.
  TFSettings settings = Db().Settings();
  settings.QuotesTableSize = 5000;
  Db().SettingsSave(settings);
  // Each case runs inside a savepoint, so its bad change can be undone before the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Sql("SAVEPOINT bad");
    Sql(c.Sql);
    // A failed load leaves nothing behind: no weeks, no symbols, no history list, and no valid
    // value.
    EXPECT_FALSE(FQuotes.Load());
    EXPECT_EQ(FQuotes.LoadError(), c.Error);
    EXPECT_EQ(FQuotes.DataAvailable(), qdNone);
    EXPECT_FALSE(FQuotes.Verify());
    EXPECT_EQ(FQuotes.Quotes().WeekCount(), 0);
    EXPECT_EQ(FQuotes.NumberOfStocks(5), 0);
    EXPECT_EQ(FQuotes.GetSymbolID("AAA"), -1);
    EXPECT_EQ(FQuotes.SymbolLookup().Count(), 0);
    EXPECT_EQ(FQuotes.HistoryList(), nullptr);
    EXPECT_FALSE(FQuotes.IsValid(0, 5, LTDoW));
    Sql("ROLLBACK TO bad");
    Sql("RELEASE bad");
    // The same database without the bad row loads.
    ASSERT_TRUE(FQuotes.Load()) << FQuotes.LoadError();
    // Cleared, so the next case's Load reads the database again rather than finding it already
    // loaded.
    FQuotes.Clear();
  }
}

TEST_F(QuotesTest, AStoreFailureDuringTheLoadIsALoadError) {
  LoadThree();
  FQuotes.Clear();
  // Dropping the table makes the load fail inside the store. The error must keep the integrity
  // prefix and name the table.
  Sql("DROP TABLE Quotes");
  EXPECT_FALSE(FQuotes.Load());
  EXPECT_EQ(FQuotes.LoadError().rfind("Database integrity error. ", 0), 0u) << FQuotes.LoadError();
  EXPECT_NE(FQuotes.LoadError().find("Quotes"), std::string::npos) << FQuotes.LoadError();
  EXPECT_EQ(FQuotes.DataAvailable(), qdNone);
  EXPECT_EQ(FQuotes.Quotes().WeekCount(), 0);
}

TEST_F(QuotesTest, ADatabaseWithoutQuotesLoadsAsEmptyWithAClearMessage) {
  std::vector<std::string> messages;
  // No progress messages are reported when there is nothing to load.
  EXPECT_FALSE(FQuotes.Load([&](const std::string& m) { messages.push_back(m); }, {}));
  EXPECT_EQ(FQuotes.LoadError(), "Database integrity error. No historical data in the database.");
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(FQuotes.DataAvailable(), qdNone);
  EXPECT_FALSE(FQuotes.Verify());
  EXPECT_FALSE(FQuotes.HistoryStart().IsValid());
  // Every question has the "no value" answer.
  double v = 1;
  // The pointers are preset to non-null values, so the calls below must be the ones that write
  // null into them.
  pShareWeekData r = reinterpret_cast<pShareWeekData>(&v);  // overwritten with nullptr
  TShareData d{reinterpret_cast<const TShareDayData*>(1),
               reinterpret_cast<const TShareDayData*>(1)};
  EXPECT_EQ(FQuotes.NumberOfStocks(0), 0);
  EXPECT_FALSE(FQuotes.GetValue(v, svASPF, 0, 0));
  EXPECT_FALSE(FQuotes.GetWeekValues(r, 0, 0));
  EXPECT_EQ(r, nullptr);
  FQuotes.GetDayValues(d, 0, 0);
  EXPECT_EQ(d[LTDoW], nullptr);
  EXPECT_EQ(d[FTDoW], nullptr);
  EXPECT_FALSE(FQuotes.GetTurn(v, 1, 0, 1));
  TWatchList wl;
  TSymbolSortList symbols;
  symbols.Add("AAA");
  EXPECT_FALSE(FQuotes.GetWatchlist(wl, symbols));
  TShareDataList weeks;
  TCompanyHistory h;
  EXPECT_FALSE(FQuotes.GetQuoteData(weeks, h, "AAA"));
}

TEST_F(QuotesTest, GetValueServesEachKindFromItsDayAndNothingOutsideTheRows) {
  LoadThree();
  const int b = FQuotes.GetSymbolID("BBB");
  // Rec(22) is BBB's week 4, whose Monday is marked invalid.
  const TShareWeekData w = Rec(22);  // BBB week 4: Monday invalid, Friday valid
  struct {
    TShareValues Kind;
    bool Found;
    double Value;
  } cases[] = {
      {svADTL, true, w.ADTL},
      {svUSPM, false, 0},
      {svASPM, false, 0},
      {svCSplitM, false, 0},
      {svCDivM, false, 0},
      {svUSPF, true, w.ShareValue[LTDoW].USP},
      {svASPF, true, w.ShareValue[LTDoW].ASP},
      {svCSplitF, true, w.ShareValue[LTDoW].CSplit},
      {svCDivF, true, w.ShareValue[LTDoW].CDiv},
      {svRisk, false, 0},
      {svMAR, true, w.MAR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    double v = -1;
    EXPECT_EQ(FQuotes.GetValue(v, c.Kind, 4, b), c.Found);
    if (c.Found) {
      EXPECT_EQ(v, c.Value);
    }
  }
  // Monday kinds where the Monday is valid; Risk never.
  double v = 0;
  // In week 3 BBB's Monday is valid, so USPM is served, but Risk still is not.
  ASSERT_TRUE(FQuotes.GetValue(v, svUSPM, 3, b));
  EXPECT_EQ(v, Rec(21).ShareValue[FTDoW].USP);
  EXPECT_FALSE(FQuotes.GetValue(v, svRisk, 3, b));
  // Friday invalid (BBB week 6): Friday kinds, ADTL and MAR have no value.
  EXPECT_FALSE(FQuotes.GetValue(v, svASPF, 6, b));
  EXPECT_FALSE(FQuotes.GetValue(v, svADTL, 6, b));
  EXPECT_TRUE(FQuotes.GetValue(v, svASPM, 6, b));
  // Outside the rows.
  const struct {
    int Week, MemID;
  } outside[] = {{-1, 0}, {9, 0}, {100000, 0}, {4, 2}, {4, -1}, {8, 3}, {8, 40000}};
  for (const auto& o : outside) {
    SCOPED_TRACE(std::to_string(o.Week) + "/" + std::to_string(o.MemID));
    EXPECT_FALSE(FQuotes.GetValue(v, svADTL, o.Week, o.MemID));
    EXPECT_FALSE(FQuotes.IsValid(o.MemID, o.Week, LTDoW));
    pShareWeekData r = nullptr;
    EXPECT_FALSE(FQuotes.GetWeekValues(r, o.Week, o.MemID));
    EXPECT_EQ(r, nullptr);
  }
  EXPECT_EQ(FQuotes.NumberOfStocks(-1), 0);
  EXPECT_EQ(FQuotes.NumberOfStocks(9), 0);
}

TEST_F(QuotesTest, GetDayValuesPairsThisFridayWithNextMonday) {
  LoadThree();
  const int a = FQuotes.GetSymbolID("AAA");
  const int b = FQuotes.GetSymbolID("BBB");
  const int c = FQuotes.GetSymbolID("CCC");
  TShareData d;
  // The Friday comes from week w and the Monday from week w + 1. For AAA in week 5 that is
  // Rec(13)'s Friday and Rec(14)'s Monday.
  FQuotes.GetDayValues(d, 5, a);
  ASSERT_NE(d[LTDoW], nullptr);
  ASSERT_NE(d[FTDoW], nullptr);
  EXPECT_EQ(d[LTDoW]->ASP, 13);                             // Friday of week 5
  EXPECT_EQ(d[FTDoW]->ASP, Rec(14).ShareValue[FTDoW].ASP);  // Monday of week 6
  // Last loaded week: the Friday, no Monday.
  FQuotes.GetDayValues(d, 8, a);
  ASSERT_NE(d[LTDoW], nullptr);
  EXPECT_EQ(d[LTDoW]->ASP, 16);
  EXPECT_EQ(d[FTDoW], nullptr);
  // BBB: next Monday invalid (week 4), own Friday invalid (week 6).
  FQuotes.GetDayValues(d, 3, b);
  EXPECT_NE(d[LTDoW], nullptr);
  EXPECT_EQ(d[FTDoW], nullptr);
  FQuotes.GetDayValues(d, 6, b);
  EXPECT_EQ(d[LTDoW], nullptr);
  EXPECT_NE(d[FTDoW], nullptr);
  // CCC's missing week 7 has no values either side.
  FQuotes.GetDayValues(d, 6, c);
  EXPECT_NE(d[LTDoW], nullptr);
  EXPECT_EQ(d[FTDoW], nullptr);
  FQuotes.GetDayValues(d, 7, c);
  EXPECT_EQ(d[LTDoW], nullptr);
  EXPECT_NE(d[FTDoW], nullptr);
  // Not yet listed, or outside the rows: both nil.
  for (int week : {4, -1, 9}) {
    d = {reinterpret_cast<const TShareDayData*>(8), reinterpret_cast<const TShareDayData*>(8)};
    FQuotes.GetDayValues(d, week, c);
    EXPECT_EQ(d[LTDoW], nullptr) << week;
    EXPECT_EQ(d[FTDoW], nullptr) << week;
  }
}

TEST_F(QuotesTest, GetTurnComparesAdjustedFridayPrices) {
  LoadThree();
  const int a = FQuotes.GetSymbolID("AAA");
  const int b = FQuotes.GetSymbolID("BBB");
  double t = 0;
  // Turn = Friday adjusted price at the week / the same price n weeks earlier - 1. For AAA week 6
  // against week 4 that is 14 / 12 - 1.
  ASSERT_TRUE(FQuotes.GetTurn(t, 6, a, 2));  // 14 / 12 - 1
  EXPECT_DOUBLE_EQ(t, 14.0 / 12.0 - 1);
  ASSERT_TRUE(FQuotes.GetTurn(t, 8, a, 6));  // 16 / 10 - 1
  EXPECT_DOUBLE_EQ(t, 0.6);
  EXPECT_FALSE(FQuotes.GetTurn(t, 6, b, 1));  // invalid Friday now
  EXPECT_FALSE(FQuotes.GetTurn(t, 8, b, 2));  // invalid Friday then
  EXPECT_FALSE(FQuotes.GetTurn(t, 3, a, 2));  // week 1: not listed
  EXPECT_FALSE(FQuotes.GetTurn(t, 9, a, 1));  // beyond the last week
}

TEST_F(QuotesTest, WatchlistsBecomeMemoryIndexes) {
  LoadThree();
  TSymbolSortList symbols;
  for (const char* s : {"CCC", "XYZ", "AAA"}) symbols.Add(s);
  TWatchList wl;
  // The preset entry shows that GetWatchlist replaces the list rather than appending to it.
  wl.Add(99);
  ASSERT_TRUE(FQuotes.GetWatchlist(wl, symbols));
  ASSERT_EQ(wl.Count(), 2);
  EXPECT_EQ(wl[0], 2);  // AList's order is kept
  EXPECT_EQ(wl[1], FQuotes.GetSymbolID("AAA"));
  // A list with no known symbol, or an empty list, answers false and leaves no entries.
  TSymbolSortList unknown;
  unknown.Add("XYZ");
  EXPECT_FALSE(FQuotes.GetWatchlist(wl, unknown));
  EXPECT_EQ(wl.Count(), 0);
  EXPECT_FALSE(FQuotes.GetWatchlist(wl, TSymbolSortList()));

  // A stored watch list: sorted, with memory indexes; CCC is not active.
  TSymbolSortList stored;
  for (const char* s : {"CCC", "BBB", "AAA"}) stored.Add(s);
  const int id = Db().WatchlistSave("mine", stored);
  TMemoryLookupList list;
  // The third argument decides whether the not-active CCC is included: 3 entries with it, 2
  // without.
  ASSERT_TRUE(FQuotes.GetWatchlist(list, id, true));
  ASSERT_EQ(list.Count(), 3);
  const char* order[] = {"AAA", "BBB", "CCC"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].Symbol, order[i]);
    EXPECT_EQ(list[i].idMem, FQuotes.GetSymbolID(order[i]));
  }
  TMemID found = -1;
  EXPECT_TRUE(list.Find("BBB", found));
  EXPECT_EQ(found, FQuotes.GetSymbolID("BBB"));
  ASSERT_TRUE(FQuotes.GetWatchlist(list, id, false));
  EXPECT_EQ(list.Count(), 2);
  // Symbols with a history that is not loaded get -1.
  FQuotes.Clear();
  ASSERT_TRUE(FQuotes.GetWatchlist(list, GeneralWatchlistID, true));
  ASSERT_EQ(list.Count(), 3);
  for (const TMemoryLookup& m : list) EXPECT_EQ(m.idMem, -1);
  TSymbolSortList none;
  EXPECT_FALSE(FQuotes.GetWatchlist(list, Db().WatchlistSave("empty", none), true));
}

TEST_F(QuotesTest, GetQuoteDataCopiesTheStocksHistoryWeeks) {
  LoadThree();
  auto stocks = ThreeStocks();
  TShareDataList weeks;
  TCompanyHistory h;
  // The copy covers weeks 5 to 8 and is indexed by week number, with the empty-record gap at week
  // 7.
  ASSERT_TRUE(FQuotes.GetQuoteData(weeks, h, "CCC"));
  EXPECT_EQ(h.Symbol, "CCC");
  EXPECT_EQ(h.Status, ysNotActive);
  EXPECT_EQ(h.DateStart, TTradeDate::Date(5, 5));
  EXPECT_EQ(weeks.Offset(), 5);
  ASSERT_EQ(weeks.Count(), 4);
  ExpectSameRecord(weeks[5], stocks[2].Weeks[0], "week 5");
  ExpectSameRecord(weeks[7], TQuotes::EmptyRecord(), "week 7");
  ExpectSameRecord(weeks[8], stocks[2].Weeks[2], "week 8");
  EXPECT_FALSE(FQuotes.GetQuoteData(weeks, h, "XYZ"));
}

TEST_F(QuotesTest, GetSymbolSeriesNormalisesValidFridaysToTheFirst) {
  LoadThree();
  TPointSeries s;
  std::string title;
  // Weeks 0 to 100 cover all of BBB. The last argument false yields the "(F)" title.
  ASSERT_TRUE(FQuotes.GetSymbolSeries(s, title, "BBB", 0, 100, false));
  EXPECT_EQ(title, "BBB (F)");
  // Weeks 2..8 less the invalid Friday of week 6, over the first price 20.
  const struct {
    int Week;
    double Price;
  } expected[] = {{2, 20}, {3, 21}, {4, 22}, {5, 23}, {7, 25}, {8, 26}};
  ASSERT_EQ(s.Count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s[i].X, TTradeDate::Date(static_cast<std::uint16_t>(expected[i].Week), 5).AsDate());
    EXPECT_DOUBLE_EQ(s[i].Y, expected[i].Price / 20);
  }
  // AAA over weeks 5 to 6 gives two points, normalised to week 5: 14 / 13.
  ASSERT_TRUE(FQuotes.GetSymbolSeries(s, title, "AAA", 5, 6));
  ASSERT_EQ(s.Count(), 2);
  EXPECT_DOUBLE_EQ(s[1].Y, 14.0 / 13.0);
  // An unknown symbol answers false and clears the series.
  EXPECT_FALSE(FQuotes.GetSymbolSeries(s, title, "XYZ", 0, 8));
  EXPECT_EQ(s.Count(), 0);
}
