// Weekly quotes, company histories, outliers and symbols per week.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "PMDatabaseFixture.h"

using namespace orv;
using orvtest::PMDatabaseTest;

namespace {

// ACount weeks from AFirstWeek; every value differs so a swapped column shows.
void FillWeeks(TShareDataList& AList, int AFirstWeek, int ACount, double ASeed = 1) {
  // Clear then SetOffset makes the list indexed by week number, so Weeks[AFirstWeek + i] is the
  // i-th added week. With ASeed 1 and i 0, b is 1000: ADTL 1001, first day 1002 to 1005, last day
  // 1006 to 1009, Risk -1010, MAR 1011; the next week starts at b 1020.
  AList.Clear();
  AList.SetOffset(AFirstWeek);
  for (int i = 0; i < ACount; ++i) {
    TShareWeekData w;
    const double b = ASeed * 1000 + i * 20;
    // Every third week gets status 0 and the rest 16, so the status column is checked with two
    // different values.
    w.WeekStatus = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 16);
    w.ADTL = b + 1;
    w.ShareValue[FTDoW] = {b + 2, b + 3, b + 4, b + 5};
    w.ShareValue[LTDoW] = {b + 6, b + 7, b + 8, b + 9};
    // Risk is negated so a lost sign would show.
    w.Risk = -(b + 10);
    w.MAR = b + 11;
    AList.Add(w);
  }
}

// Builds one history from day counts; each count goes through TTradeDate, so 0 is the same date as
// a default-built history.
TCompanyHistory History(const std::string& ASymbol, int AStartDays, int AEndDays,
                        TYahooStatus AStatus = ysOK) {
  TCompanyHistory h;
  h.Symbol = ASymbol;
  h.Status = AStatus;
  h.DateStart = TTradeDate(AStartDays);
  h.DateEnd = TTradeDate(AEndDays);
  return h;
}

}  // namespace

TEST_F(PMDatabaseTest, QuotesSaveWritesEveryColumnAtItsWeek) {
  // One symbol in its own transaction, and several in one: the same rows.
  TShareDataList aapl, ge, none, empty;
  FillWeeks(aapl, 100, 3);
  FillWeeks(ge, 7, 2, 2);
  // A name beyond ASCII is not a ticker a provider gives, but must not be mangled.
  const std::string odd = "\xC3\x89TA";
  // The single-symbol form writes AAPL in its own call; the next call writes several symbols at
  // once.
  Db().QuotesSave("AAPL", &aapl);
  // A null list and an empty list add no rows, so the total is AAPL 3 plus GE 2 plus the odd
  // name's 3, giving 8.
  Db().QuotesSave({{"GE", &ge}, {"NONE", nullptr}, {"EMPTY", &empty}, {odd, &aapl}});
  ASSERT_EQ(Rows("Quotes"), 8);
  // Weeks is a reference to the lists above, which live until the test ends.
  const struct {
    std::string Symbol;
    const TShareDataList& Weeks;
  } cases[] = {{"AAPL", aapl}, {"GE", ge}, {odd, aapl}};
  for (const auto& c : cases) {
    auto t = Db().GetUniTable(
        "SELECT idWeek,Symbol,WeekStatus,ADTL,USPM,ASPM,CSplitM,CDivM,USPF,ASPF,CSplitF,CDivF,"
        "Risk,MAR,typeof(idWeek),typeof(WeekStatus),typeof(USPM) FROM Quotes WHERE Symbol=? "
        "ORDER BY idWeek",
        c.Symbol);
    // The cursor moves on with each week; Eof is checked first so a missing row fails instead of
    // reading past the end.
    for (int i = 0; i < c.Weeks.Count(); ++i, t->Next()) {
      ASSERT_FALSE(t->Eof()) << c.Symbol;
      // Indexed by week number: for AAPL this is 100, 101 and 102.
      const TShareWeekData& w = c.Weeks[c.Weeks.Offset() + i];
      EXPECT_EQ(t->FieldAsInteger(0), c.Weeks.Offset() + i) << c.Symbol;
      EXPECT_EQ(t->FieldAsString(1), c.Symbol);
      EXPECT_EQ(t->FieldAsString(2), std::to_string(w.WeekStatus)) << c.Symbol;
      const double expected[] = {w.ADTL,
                                 w.ShareValue[FTDoW].USP,
                                 w.ShareValue[FTDoW].ASP,
                                 w.ShareValue[FTDoW].CSplit,
                                 w.ShareValue[FTDoW].CDiv,
                                 w.ShareValue[LTDoW].USP,
                                 w.ShareValue[LTDoW].ASP,
                                 w.ShareValue[LTDoW].CSplit,
                                 w.ShareValue[LTDoW].CDiv,
                                 w.Risk,
                                 w.MAR};
      // Columns 3 to 13 follow the select order. Exact equality holds because every value is a
      // small whole number that a double stores exactly.
      for (int col = 0; col < 11; ++col)
        EXPECT_EQ(t->FieldAsDouble(3 + col), expected[col]) << c.Symbol << " column " << 3 + col;
      // The storage classes older databases hold: the status as text (a CHAR
      // column), prices as reals.
      EXPECT_EQ(t->FieldAsString(14), "integer");
      EXPECT_EQ(t->FieldAsString(15), "text");
      EXPECT_EQ(t->FieldAsString(16), "real");
    }
    // After the last expected week the symbol has no further rows.
    EXPECT_TRUE(t->Eof()) << c.Symbol;
  }
}

TEST_F(PMDatabaseTest, QuotesSaveWithoutAListOrInDebugMode) {
  // A null list is accepted and writes nothing.
  Db().QuotesSave("NONE", nullptr);
  EXPECT_EQ(Rows("Quotes"), 0);
  TShareDataList weeks;
  FillWeeks(weeks, 5, 4);
  // With the third argument true the rows go to ZSymbol_Quotes and Quotes stays empty.
  Db().QuotesSave("DBG", &weeks, true);
  Db().QuotesSave("DBG", &weeks, true);  // the diagnostic table is emptied first
  EXPECT_EQ(Rows("Quotes"), 0);
  // Four rows, not eight, because the second call replaced the first call's rows.
  EXPECT_EQ(Rows("ZSymbol_Quotes"), 4);
  // rfind with position 0 returns 0 only when the stored SQL starts with this prefix, so the
  // table's first column must be idWeek typed INTEGER.
  EXPECT_EQ(Text("SELECT sql FROM sqlite_master WHERE name='ZSymbol_Quotes'")
                .rfind("CREATE TABLE [ZSymbol_Quotes]([idWeek] INTEGER", 0),
            0u);
}

TEST_F(PMDatabaseTest, QuotesSaveFromManyThreadsKeepsEveryRow) {
  // 8 threads times 12 symbols times 400 weeks is 38400 rows over 96 symbols.
  constexpr int kThreads = 8, kSymbolsPerThread = 12, kWeeks = 400;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable changes; everything else is shared by
    // reference.
    threads.emplace_back([&, t] {
      TShareDataList weeks;
      for (int s = 0; s < kSymbolsPerThread; ++s) {
        // The list is reused for every symbol; FillWeeks clears it first. Symbol s starts at week
        // 10 * s.
        FillWeeks(weeks, 10 * s, kWeeks, t * 100 + s);
        try {
          // Workers take the lock around their write, as the collection does;
          // the log is written at the same time from inside the same threads.
          TPMDatabase::TLock lock(Db().Mutex());
          Db().QuotesSave("S" + std::to_string(t) + "_" + std::to_string(s), &weeks);
          Db().ZLog("saved", std::to_string(s));
        } catch (...) {
          ++failures;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Rows("Quotes"), kThreads * kSymbolsPerThread * kWeeks);
  EXPECT_EQ(Value("SELECT COUNT(DISTINCT Symbol) FROM Quotes"), kThreads * kSymbolsPerThread);
  // Every symbol has its own weeks, complete and in place.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM (SELECT Symbol, COUNT(*) n, MIN(idWeek) lo, MAX(idWeek) hi "
                  "FROM Quotes GROUP BY Symbol) WHERE n <> 400 OR hi - lo <> 399"),
            0);
  // For S3_7, t is 3 and s is 7: the seed is 307 and the first week 70, so week 70 has b 307000
  // and ADTL 307001.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Quotes WHERE Symbol='S3_7' AND idWeek=70 AND ADTL=307001"),
            1);
}

TEST_F(PMDatabaseTest, QuotesSaveWithoutTheLockStillSerialises) {
  // QuotesSave takes the lock itself; two writers never meet in one transaction.
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      TShareDataList weeks;
      // One list for each thread, written under five symbols: 4 threads times 5 symbols times 200
      // weeks is 4000 rows.
      FillWeeks(weeks, 0, 200, t);
      for (int s = 0; s < 5; ++s) {
        try {
          Db().QuotesSave("U" + std::to_string(t * 10 + s), &weeks);
        } catch (...) {
          ++failures;
        }
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Rows("Quotes"), 4 * 5 * 200);
}

TEST_F(PMDatabaseTest, QuotesBackupKeepsThePreviousRun) {
  // Nothing collected yet: no backup, nothing changed.
  EXPECT_FALSE(Db().QuotesBackupCreate());
  EXPECT_FALSE(Db().BackupAvailable(TDBTables::dtQuotes));

  TShareDataList weeks;
  FillWeeks(weeks, 0, 3);
  // All three tables are filled, since a backup is made only when none of them is empty, as the
  // next test shows.
  Db().QuotesSave("OLD", &weeks);
  TCompanyHistoryList list;
  list.Add(History("OLD", 0, 20));
  Db().SaveHistoryList(list);
  Db().ExecSQL("INSERT INTO SymbolsPerWeek VALUES (0, 1)");

  // Creating the backup moves the rows into the _Backup tables and leaves the live tables empty.
  ASSERT_TRUE(Db().QuotesBackupCreate());
  for (const char* t : {"Quotes", "CompanyHistory", "SymbolsPerWeek"}) {
    EXPECT_EQ(Rows(t), 0) << t;
    EXPECT_GT(Rows(std::string(t) + "_Backup"), 0) << t;
  }
  // Readers of the old period use the backup while the new run writes.
  TTradeDate start, end;
  // With the last argument true the period is read from the backup history, whose end is OLD's day
  // 20.
  EXPECT_TRUE(Db().QuotesHistoryPeriod(start, end, -1, true));
  EXPECT_EQ(end, TTradeDate(20));
  // The live CompanyHistory is empty now, so no period is found.
  EXPECT_FALSE(Db().QuotesHistoryPeriod(start, end));

  // An interrupted run: the new run starts again from the same backups.
  Db().QuotesSave("NEW", &weeks);
  // A second backup on top of an existing one keeps the old backup: NEW's rows are dropped rather
  // than backed up.
  ASSERT_TRUE(Db().QuotesBackupCreate());
  EXPECT_EQ(Rows("Quotes"), 0);
  EXPECT_EQ(Text("SELECT DISTINCT Symbol FROM Quotes_Backup"), "OLD");

  // Destroying removes the backups of all three tables together.
  EXPECT_TRUE(Db().QuotesBackupDestroy());
  for (TDBTables t :
       {TDBTables::dtQuotes, TDBTables::dtCompanyHistory, TDBTables::dtSymbolsPerWeek})
    EXPECT_FALSE(Db().BackupAvailable(t));
}

TEST_F(PMDatabaseTest, QuotesBackupKeepsTheDataWhenOneTableIsEmpty) {
  TShareDataList weeks;
  FillWeeks(weeks, 0, 3);
  Db().QuotesSave("A", &weeks);
  TCompanyHistoryList list;
  list.Add(History("A", 0, 20));
  Db().SaveHistoryList(list);
  // SymbolsPerWeek is empty: no backup is made, and the collected rows stay.
  EXPECT_FALSE(Db().QuotesBackupCreate());
  for (TDBTables t :
       {TDBTables::dtQuotes, TDBTables::dtCompanyHistory, TDBTables::dtSymbolsPerWeek})
    EXPECT_FALSE(Db().BackupAvailable(t));
  EXPECT_EQ(Db().TableSize(TDBTables::dtQuotes), 3);
  EXPECT_EQ(Db().TableSize(TDBTables::dtCompanyHistory), 1);
}

// Back tests ask whether a collection is replacing the quotes (from the
// tables alone) and, after a lock conflict, whether a collection is under
// way at all (its stored stage too).
TEST_F(PMDatabaseTest, ACollectionUnderWayIsSeenFromTheTablesAndTheStoredStage) {
  // The first flag comes from the open database's tables; the second is a static check by file
  // path that also reads the stored stage.
  const auto state = [&] {
    return std::make_pair(Db().CollectionUnfinished(), TPMDatabase::CollectionUnderway(FPath));
  };
  using TState = std::pair<bool, bool>;
  EXPECT_EQ(state(), TState(false, false));  // never collected
  TShareDataList weeks;
  FillWeeks(weeks, 0, 3);
  Db().QuotesSave("A", &weeks);
  EXPECT_EQ(state(), TState(true, false));  // a first collection before its histories
  TCompanyHistoryList list;
  list.Add(History("A", 0, 20));
  Db().SaveHistoryList(list);
  Db().ExecSQL("INSERT INTO SymbolsPerWeek VALUES (0, 1)");
  EXPECT_EQ(state(), TState(false, false));
  ASSERT_TRUE(Db().QuotesBackupCreate());
  EXPECT_EQ(state(), TState(true, true));  // backed up, replaced meanwhile
  Db().QuotesBackupDestroy();
  // The update row is reset to its defaults before a stage is stored in it.
  Db().Updates_Defaults();
  Db().SetUpdateState(usSP500);
  EXPECT_EQ(state(), TState(false, true));  // stopped before the prices: they are whole
  Db().SetUpdateState(usDone);
  EXPECT_EQ(state(), TState(false, false));
  // Asking about a path that does not exist answers false and does not create the file.
  EXPECT_FALSE(TPMDatabase::CollectionUnderway(FDir.File("missing.db3")));
  EXPECT_FALSE(std::filesystem::exists(FDir.File("missing.db3")));

  // 5, 6 and 261 count as lock conflicts, and 261 has 5 in its low byte; 13 and 0 do not.
  for (const auto& [code, conflict] : std::vector<std::pair<int, bool>>{
           {5, true}, {6, true}, {261, true}, {13, false}, {0, false}})
    EXPECT_EQ(TPMDatabase::IsLockConflict(EDatabaseError("x", code)), conflict) << code;
}

TEST_F(PMDatabaseTest, HistoryListRoundTrip) {
  TCompanyHistoryList list;
  list.Add(History("MSFT", 700, 20000));
  list.Add(History("AAPL", 1400, 21000, ysNotActive));
  // Quotes and SQL text in a symbol must be stored as plain data.
  list.Add(History("x\"); DROP TABLE Quotes; --", 7, 14, ysNoData));
  list.Add(History("EMPTY", 0, 0, ysNoData));
  Db().SaveHistoryList(list);
  // The first stored row is AAPL, not MSFT, so the list is sorted by symbol before it is written.
  EXPECT_EQ(Text("SELECT Symbol FROM CompanyHistory ORDER BY rowid"), "AAPL");  // sorted on save

  // Ordered by symbol the rows are AAPL, EMPTY, MSFT and then the lowercase x name, so index 1 is
  // EMPTY.
  auto bySymbol = Db().CreateHistoryList(coSymbol);
  ASSERT_EQ(bySymbol->Count(), 4);
  EXPECT_GE(bySymbol->Capacity(), 4);
  EXPECT_EQ((*bySymbol)[0].Symbol, "AAPL");
  EXPECT_EQ((*bySymbol)[0].Status, ysNotActive);
  EXPECT_EQ((*bySymbol)[0].DateStart, TTradeDate(1400));
  EXPECT_EQ((*bySymbol)[0].DateEnd, TTradeDate(21000));
  EXPECT_FALSE((*bySymbol)[1].DateStart.IsValid());  // "EMPTY": stored as the origin

  // Ordered by start: EMPTY at 0, the x name at 7, MSFT at 700 and AAPL at 1400 last.
  auto byStart = Db().CreateHistoryList(coHistoryStart);
  EXPECT_EQ((*byStart)[0].Symbol, "EMPTY");
  EXPECT_EQ((*byStart)[3].Symbol, "AAPL");

  // coNone with a symbol returns only that symbol's row; Quotes still existing shows the text was
  // bound, not run.
  auto one = Db().CreateHistoryList(coNone, "x\"); DROP TABLE Quotes; --");
  ASSERT_EQ(one->Count(), 1);
  EXPECT_EQ((*one)[0].DateEnd, TTradeDate(14));
  EXPECT_TRUE(Db().TableExists("Quotes"));
  EXPECT_EQ(Db().CreateHistoryList(coNone, "UNKNOWN")->Count(), 0);
}

TEST_F(PMDatabaseTest, StoredDaysBelowTheOriginReadAsEmptyDates) {
  // 100 and 22632.9 both read as empty dates, and NULL does too.
  Db().ExecSQL(
      "INSERT INTO CompanyHistory (Symbol, Status, HistoryStart, HistoryEnd) VALUES "
      "('LOW', 0, 100, 22632.9), ('NUL', 0, NULL, NULL)");
  auto list = Db().CreateHistoryList(coSymbol);
  ASSERT_EQ(list->Count(), 2);
  for (const TCompanyHistory& h : *list) {
    EXPECT_FALSE(h.DateStart.IsValid()) << h.Symbol;
    EXPECT_FALSE(h.DateEnd.IsValid()) << h.Symbol;
  }
  TTradeDate start, end;
  // With no valid dates stored there is no period.
  EXPECT_FALSE(Db().QuotesHistoryPeriod(start, end));
}

TEST_F(PMDatabaseTest, AFailedHistorySaveLeavesTheOldRows) {
  TCompanyHistoryList list;
  list.Add(History("KEEP", 7, 14));
  Db().SaveHistoryList(list);
  // Inserts of BAD now fail; AAA is written before it in the same save.
  FailInsertsOf("CompanyHistory", "BAD");
  TCompanyHistoryList next;
  next.Add(History("AAA", 7, 14));
  next.Add(History("BAD", 7, 14));
  // The save fails as a whole: AAA is rolled back, the transaction is closed and the old KEEP row
  // is back.
  EXPECT_THROW(Db().SaveHistoryList(next), EDatabaseError);
  EXPECT_FALSE(Db().InTransaction());
  EXPECT_EQ(Rows("CompanyHistory"), 1);
  EXPECT_EQ(Text("SELECT Symbol FROM CompanyHistory"), "KEEP");
}

TEST_F(PMDatabaseTest, QuotesHistoryPeriodOfAWatchList) {
  TCompanyHistoryList list;
  list.Add(History("A", 70, 700));
  list.Add(History("B", 35, 1400));
  list.Add(History("C", 140, 350));
  Db().SaveHistoryList(list);
  Db().ExecSQL("INSERT INTO WatchlistDetails VALUES (3, 'A'), (3, 'C'), (4, 'Z')");
  TTradeDate start, end;
  // Over every history the earliest start is B's 35 and the latest end is B's 1400.
  ASSERT_TRUE(Db().QuotesHistoryPeriod(start, end));
  EXPECT_EQ(start, TTradeDate(35));
  EXPECT_EQ(end, TTradeDate(1400));
  // Watch list 3 holds A (70 to 700) and C (140 to 350), so the period is 70 to 700.
  ASSERT_TRUE(Db().QuotesHistoryPeriod(start, end, 3));
  EXPECT_EQ(start, TTradeDate(70));
  EXPECT_EQ(end, TTradeDate(700));
  EXPECT_FALSE(Db().QuotesHistoryPeriod(start, end, 4));  // no stored history
}

TEST_F(PMDatabaseTest, OutliersReplaceTheirSymbolsRow) {
  TOutlierlist none;
  // An empty list writes no row.
  Db().OutlierSave(none);
  EXPECT_EQ(Rows("Outliers"), 0);
  TOutlierlist list;
  TFOutliers o;
  o.Symbol = "AAPL";
  o.HistoryStart = "19801212";
  o.NotActive = true;
  o.Void = true;
  o.Interpolated = 4;
  o.Jump = 400;
  o.AdjClose = 15;
  o.OddOneOut = "20000103";
  o.StockDividendErrors = 2;
  list.Add(o);
  Db().OutlierSave(list);
  o.Zero = true;
  o.Jump = 0;
  list.Clear();
  list.Add(o);
  // Saving the same symbol again replaces its row: one row remains, with Jump 0 and Zero set,
  // stored as 1.
  Db().OutlierSave(list);
  ASSERT_EQ(Rows("Outliers"), 1);
  auto t = Db().GetUniTable(
      "SELECT Symbol,HistoryStart,NotActive,Zero,Void,Interpolated,Jump,AdjClose,OddOneOut,"
      "StockDividendErrors FROM Outliers");
  EXPECT_EQ(t->FieldAsString(0), "AAPL");
  EXPECT_EQ(t->FieldAsString(1), "19801212");
  EXPECT_EQ(t->FieldAsInteger(2), 1);
  EXPECT_EQ(t->FieldAsInteger(3), 1);
  EXPECT_EQ(t->FieldAsInteger(4), 1);
  EXPECT_EQ(t->FieldAsInteger(5), 4);
  EXPECT_EQ(t->FieldAsInteger(6), 0);
  EXPECT_EQ(t->FieldAsInteger(7), 15);
  EXPECT_EQ(t->FieldAsString(8), "20000103");
  EXPECT_EQ(t->FieldAsInteger(9), 2);
}

// ---------------------------------------------------------------- symbols per week

TEST_F(PMDatabaseTest, SymbolsPerWeekAreRunningTotals) {
  // Without histories nothing is written and the answer is false.
  EXPECT_FALSE(Db().SymbolsPerWeekSave());  // no history: nothing written
  // The recursive query inserts index weeks 0 to 6, seven rows.
  Db().ExecSQL(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 6) "
      "INSERT INTO SP500 (idWeek, TradingDays) SELECT i, 31 FROM n");
  TCompanyHistoryList list;
  // Days 15 and 18 fall in week 2 and day 35 in week 5, so the running totals are 0, 0, then 2 for
  // weeks 2 to 4, then 3.
  list.Add(History("A", 2 * 7 + 1, 300));
  list.Add(History("B", 2 * 7 + 4, 300));
  list.Add(History("C", 5 * 7, 300));
  Db().SaveHistoryList(list);
  ASSERT_TRUE(Db().SymbolsPerWeekSave());
  TSymbolsPerWeekList weeks;
  ASSERT_TRUE(Db().SymbolsPerWeekLoad(weeks));
  const int expected[] = {0, 0, 2, 2, 2, 3, 3};
  ASSERT_EQ(weeks.Count(), 7);
  for (int w = 0; w < 7; ++w) {
    EXPECT_EQ(weeks[w].idWeek, w);
    EXPECT_EQ(weeks[w].NrOfSymbols, expected[w]) << "week " << w;
  }
  EXPECT_EQ(Db().QuotesMemoryUsage(), 12 * 96);

  TPointSeries series;
  // In the point form X is the year of week w's date from TTradeDate::Date(w, 5) and Y is the
  // count.
  ASSERT_TRUE(Db().SymbolsPerWeekLoad(series));
  ASSERT_EQ(series.Count(), 7);
  const double first = TTradeDate::Date(0, 5).Year(), last = TTradeDate::Date(6, 5).Year();
  EXPECT_DOUBLE_EQ(series[0].X, first);
  EXPECT_DOUBLE_EQ(series[6].X, last);
  EXPECT_EQ(series[5].Y, 3);
}

TEST_F(PMDatabaseTest, SymbolsPerWeekRefusesAHistoryAfterTheLastIndexWeek) {
  Db().ExecSQL("INSERT INTO SP500 (idWeek) VALUES (0), (1), (2)");
  Db().ExecSQL("INSERT INTO SymbolsPerWeek VALUES (0, 9)");
  TCompanyHistoryList list;
  list.Add(History("A", 7, 30));
  // With index weeks 0 to 2, LATE's day 21 falls in week 3, beyond the last week.
  list.Add(History("LATE", 3 * 7, 30));  // week 3 >= 3 index weeks
  Db().SaveHistoryList(list);
  try {
    Db().SymbolsPerWeekSave();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "SymbolsPerWeek: History list error!");
  }
  // The failed save kept the old row of 9.
  EXPECT_EQ(Value("SELECT NrOfSymbols FROM SymbolsPerWeek"), 9);  // untouched
}

TEST_F(PMDatabaseTest, SymbolsPerWeekSeriesOfOneWeek) {
  Db().ExecSQL("INSERT INTO SymbolsPerWeek VALUES (0, 5)");
  TPointSeries series;
  // The series already holds a point; loading replaces it rather than appending, so one point
  // remains.
  series.Add(1, 1);
  ASSERT_TRUE(Db().SymbolsPerWeekLoad(series));
  ASSERT_EQ(series.Count(), 1);
  EXPECT_DOUBLE_EQ(series[0].X, TTradeDate::Date(0, 5).Year());
  Db().ClearTable(TDBTables::dtSymbolsPerWeek);
  // With no rows the load answers false and leaves the series empty.
  EXPECT_FALSE(Db().SymbolsPerWeekLoad(series));
  EXPECT_EQ(series.Count(), 0);
}
