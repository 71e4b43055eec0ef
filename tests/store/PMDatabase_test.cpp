// The database object: opening, the generic table operations, versions, table
// backups, the provider, catalogue dates and the diagnostic log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "PMDatabaseFixture.h"
#include "core/MyIniFile.h"
#include "support/ScopedEnv.h"

using namespace orv;
using orvtest::PMDatabaseTest;

// Opening a path that does not exist throws EDatabaseError naming the quoted path and creates no
// file; a folder throws too.
TEST(PMDatabaseOpen, MissingFileIsReportedAndNotCreated) {
  orvtest::TTempDir dir;
  const std::string path = dir.File("nothing.db3");
  // The try block lets the test check the message text, which EXPECT_THROW cannot.
  try {
    TPMDatabase db(path);
    FAIL() << "a missing file must raise";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "Database not found: '" + path + "'");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  // A folder is no database file either.
  EXPECT_THROW(TPMDatabase db(dir.Path().string()), EDatabaseError);
}

TEST(PMDatabaseOpen, WithoutANameOpensTheConfiguredFile) {
  orvtest::TTempDir home;
  // ORVANDEL_HOME points at the temporary folder only for this test's scope.
  orvtest::TScopedEnv env("ORVANDEL_HOME", home.Path().string());
  const std::string path = home.File("configured.db3");
  // Execute creates the file and reports deInitialized; the default constructor then opens the
  // path stored by SetDatabasePath.
  ASSERT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  TMyIniFile::SetDatabasePath(path);
  TPMDatabase db;
  EXPECT_EQ(db.Filename(), path);
}

TEST(PMDatabaseOpen, APartialFileOpensWithDefaults) {
  // An older file that lacks the state tables: opening must not fail, and the
  // cached state takes its defaults.
  orvtest::TTempDir dir;
  const std::string path = dir.File("partial.db3");
  {
    // The raw handle writes only Companies and an SP500 table without its Monday columns, and it
    // closes at the end of the block.
    TSQLite3DatabaseExt raw(path);
    raw.ExecSQL(GetTableSQL(TDBTables::dtCompanies));
    raw.ExecSQL("CREATE TABLE [SP500]([Friday] TEXT, [idWeek] INTEGER PRIMARY KEY)");
  }
  TPMDatabase db(path);
  EXPECT_EQ(db.Provider(), prNone);
  EXPECT_TRUE(db.YahooCookie().Value.empty());
  EXPECT_FALSE(db.GetInitialized());
  // Opening never changes the layout: the Monday columns come with the repair
  // a collection or the upgrade runs.
  EXPECT_FALSE(db.ColumnExists("SP500", "USPM"));
  // RepairTables adds the missing USPM and DJIAM columns and creates absent tables such as Broker.
  db.RepairTables();
  EXPECT_TRUE(db.ColumnExists("SP500", "USPM"));
  EXPECT_TRUE(db.ColumnExists("SP500", "DJIAM"));
  EXPECT_TRUE(db.TableExists("Broker"));
}

TEST_F(PMDatabaseTest, TableSizeAndClearTableOfMissingTables) {
  // A missing table has size 0, and clearing it does not throw.
  EXPECT_EQ(Db().TableSize("NoSuchTable"), 0);
  EXPECT_NO_THROW(Db().ClearTable("NoSuchTable"));
  EXPECT_EQ(Db().TableSize(TDBTables::dtZAccount), 0);  // never created
  // Clearing a missing ZStocklist does not create it.
  EXPECT_NO_THROW(Db().ZStocklistClear());
  EXPECT_FALSE(Db().TableExists("ZStocklist"));
}

TEST_F(PMDatabaseTest, ClearingQuotesAlsoClearsCompanyHistory) {
  Db().ExecSQL("INSERT INTO Quotes (idWeek, Symbol) VALUES (1, 'A')");
  Db().ExecSQL("INSERT INTO CompanyHistory (Symbol) VALUES ('A')");
  Db().ExecSQL("INSERT INTO Outliers (Symbol) VALUES ('A')");
  EXPECT_EQ(Db().TableSize(TDBTables::dtQuotes), 1);
  // Clearing Outliers leaves CompanyHistory alone, whereas clearing Quotes empties CompanyHistory
  // too.
  Db().ClearTable(TDBTables::dtOutliers);
  EXPECT_EQ(Rows("CompanyHistory"), 1);
  Db().ClearTable(TDBTables::dtQuotes);
  EXPECT_EQ(Rows("Quotes"), 0);
  EXPECT_EQ(Rows("CompanyHistory"), 0);
}

TEST_F(PMDatabaseTest, TableListNeedsTheRestoreRow) {
  std::vector<std::string> names{"stale"};
  // Without a Restore row the call fails and the stale entry is removed.
  EXPECT_FALSE(Db().TableList(names));
  EXPECT_TRUE(names.empty());
  Db().ExecSQL("INSERT INTO Restore (DBVersion) VALUES (1025)");
  ASSERT_TRUE(Db().TableList(names));
  // The 26 names come sorted, from Broker to ZLog.
  EXPECT_EQ(names.size(), 26u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(names.front(), "Broker");
  EXPECT_EQ(names.back(), "ZLog");
}

TEST_F(PMDatabaseTest, UserVersionIsWrittenIntoTheRestoreRow) {
  // A fresh database reports 1025.
  EXPECT_EQ(Db().GetUserVersion(), 1025);
  // Without a Restore row only the header version changes, as UserVersion shows.
  Db().SetUserVersion(1024);  // no Restore row: only the header
  EXPECT_EQ(Db().UserVersion(), 1024);
  Db().ExecSQL("INSERT INTO Restore (DBVersion, SWVersion) VALUES (1024, '4.4.4')");
  // With a Restore row present, its DBVersion follows the header.
  Db().SetUserVersion(1025);
  EXPECT_EQ(Db().GetUserVersion(), 1025);
  EXPECT_EQ(Value("SELECT DBVersion FROM Restore"), 1025);
}

TEST_F(PMDatabaseTest, SetInitializedAlwaysEmptiesTheStateRow) {
  EXPECT_FALSE(Db().GetInitialized());
  Db().Updates_Defaults();
  // Updates_Defaults creates the state row, so the database counts as initialized.
  EXPECT_TRUE(Db().Initialized());
  Db().SetInitialized(true);  // the value passed does not matter
  EXPECT_FALSE(Db().GetInitialized());
  Db().Updates_Defaults();
  Db().SetInitialized(false);
  EXPECT_FALSE(Db().GetInitialized());
}

TEST_F(PMDatabaseTest, DiskSizes) {
  // GetDiskSize is the file's size in bytes. The initial size stays 0 until Updates_SetInitDBsize
  // stores the current one.
  EXPECT_EQ(Db().GetDiskSize(), static_cast<std::int64_t>(std::filesystem::file_size(FPath)));
  EXPECT_GT(Db().GetDiskSize(), 0);
  EXPECT_EQ(Db().GetInitialDiskSize(), 0);
  Db().Updates_SetInitDBsize();
  EXPECT_EQ(Db().GetInitialDiskSize(), Db().GetDiskSize());
}

// ---------------------------------------------------------------- table backups

TEST_F(PMDatabaseTest, BackupOfAnEmptyTableChangesNothing) {
  // An empty table yields no backup: the call returns false and the table stays in place.
  EXPECT_FALSE(Db().BackupCreate(TDBTables::dtCompanies));
  EXPECT_FALSE(Db().BackupAvailable(TDBTables::dtCompanies));
  EXPECT_TRUE(Db().TableExists("Companies"));
  EXPECT_EQ(TPMDatabase::BackupName(TDBTables::dtCompanies), "Companies_Backup");
}

TEST_F(PMDatabaseTest, BackupMovesTheRowsAndRecreatesTheTable) {
  Db().ExecSQL("INSERT INTO Companies (Symbol, Name) VALUES ('AAA', 'A'), ('BBB', 'B')");
  // The rows move into Companies_Backup, and Companies is recreated empty from the current SQL.
  ASSERT_TRUE(Db().BackupCreate(TDBTables::dtCompanies));
  EXPECT_EQ(Rows("Companies_Backup"), 2);
  EXPECT_EQ(Rows("Companies"), 0);
  // The new table is the current one, with its primary key working.
  EXPECT_EQ(Text("SELECT sql FROM sqlite_master WHERE name='Companies'"),
            GetTableSQL(TDBTables::dtCompanies));
  Db().ExecSQL("INSERT INTO Companies (Symbol) VALUES ('AAA')");
  // The second AAA is rejected, so the recreated table kept its primary key.
  EXPECT_THROW(Db().ExecSQL("INSERT INTO Companies (Symbol) VALUES ('AAA')"), EDatabaseError);
  EXPECT_TRUE(Db().BackupDestroy(TDBTables::dtCompanies));
  EXPECT_FALSE(Db().BackupAvailable(TDBTables::dtCompanies));
  // Dropping a backup that is already gone still returns true.
  EXPECT_TRUE(Db().BackupDestroy(TDBTables::dtCompanies));  // nothing left to drop
}

TEST_F(PMDatabaseTest, BackupOfAnInterruptedRunIsKept) {
  Db().ExecSQL("INSERT INTO Outliers (Symbol) VALUES ('OLD')");
  ASSERT_TRUE(Db().BackupCreate(TDBTables::dtOutliers));
  // The interrupted run had written new rows before it stopped.
  Db().ExecSQL("INSERT INTO Outliers (Symbol) VALUES ('NEW')");
  // With a backup already present, the second call keeps the old rows and discards the table's
  // newer ones, so OLD stays and NEW is lost.
  ASSERT_TRUE(Db().BackupCreate(TDBTables::dtOutliers));
  EXPECT_EQ(Text("SELECT Symbol FROM Outliers_Backup"), "OLD");
  EXPECT_EQ(Rows("Outliers_Backup"), 1);
  EXPECT_EQ(Rows("Outliers"), 0);
}

// ---------------------------------------------------------------- provider and dates

TEST_F(PMDatabaseTest, ProviderRoundTrip) {
  EXPECT_EQ(Db().GetProvider(), prNone);
  // Saving stores the provider's display name, and a second save replaces the single row.
  Db().ProviderSave(prCSI);
  EXPECT_EQ(Db().Provider(), prCSI);
  EXPECT_EQ(Text("SELECT Name FROM Provider"), "Commodity Systems Inc.");
  Db().ProviderSave(prYahoo);
  EXPECT_EQ(Rows("Provider"), 1);
  EXPECT_EQ(Text("SELECT Name FROM Provider"), "Yahoo");
  // After reopening, the provider is read back from the file.
  Reopen();
  EXPECT_EQ(Db().Provider(), prYahoo);
}

TEST_F(PMDatabaseTest, ProviderInitEmptiesEveryTableButKeepsTheProvider) {
  Db().ProviderSave(prCSI);
  for (const char* sql :
       {"INSERT INTO Settings (ADTLdays) VALUES (20)",
        "INSERT INTO Gameplans (idGameplan, Name) VALUES (1, 'g')",
        "INSERT INTO WatchLists (Name) VALUES ('w')", "INSERT INTO Quotes (idWeek) VALUES (1)",
        "INSERT INTO CompanyHistory (Symbol) VALUES ('A')",
        "INSERT INTO ZLog (Caption) VALUES ('c')"})
    Db().ExecSQL(sql);
  // ProviderInit empties each table filled above and keeps the Provider row and its value.
  Db().ProviderInit();
  for (const char* t : {"Settings", "Gameplans", "WatchLists", "Quotes", "CompanyHistory", "ZLog"})
    EXPECT_EQ(Rows(t), 0) << t;
  EXPECT_EQ(Rows("Provider"), 1);
  EXPECT_EQ(Db().GetProvider(), prCSI);
}

TEST_F(PMDatabaseTest, DBdatesRoundTrip) {
  TFDBdates dates{7, 7};
  // Without a row the load fails and resets both dates to 0.
  EXPECT_FALSE(Db().DBdatesLoad(dates));
  EXPECT_EQ(dates.sectors, 0);
  EXPECT_EQ(dates.companies, 0);
  Db().DBdatesSave({20240105, 20240112});
  // The second save replaces the first, and the dates are stored as integers.
  Db().DBdatesSave({20240201, 20240202});
  EXPECT_EQ(Rows("DBdates"), 1);
  ASSERT_TRUE(Db().DBdatesLoad(dates));
  EXPECT_EQ(dates.sectors, 20240201);
  EXPECT_EQ(dates.companies, 20240202);
  EXPECT_EQ(Text("SELECT typeof(companies) FROM DBdates"), "integer");
}

// ---------------------------------------------------------------- diagnostic log

TEST_F(PMDatabaseTest, ZLogKeepsTextsUnchanged) {
  // The quotes, semicolons and SQL text in the caption are stored verbatim, and the ZLog table
  // survives.
  const std::string caption = "He said \"hi\"; DROP TABLE ZLog; --";
  const std::string comment = "100% Zürich 'quoted'";
  Db().ZLog(caption, comment);
  EXPECT_EQ(Text("SELECT Caption FROM ZLog"), caption);
  EXPECT_EQ(Text("SELECT Comment FROM ZLog"), comment);
  const double stamp = Db().GetUniTable("SELECT Timestamp FROM ZLog")->FieldAsDouble(0);
  // The stamp is in days, so 1.0 / 24 / 60 allows one minute.
  EXPECT_NEAR(stamp, NowLocal(), 1.0 / 24 / 60);
}

struct ZLogCase {
  int Rows;
  bool EraseAll;
  int Left;
  int FirstKeptRowid;
  friend std::ostream& operator<<(std::ostream& os, const ZLogCase& c) {
    return os << c.Rows << " rows" << (c.EraseAll ? ", erase all" : "");
  }
};

class ZLogClearTest : public PMDatabaseTest, public ::testing::WithParamInterface<ZLogCase> {};

TEST_P(ZLogClearTest, TrimsTheOldestRows) {
  const ZLogCase& c = GetParam();
  // The recursive query inserts Rows rows with timestamps 1 to Rows, so rowid order matches age
  // order.
  Db().ExecSQL(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
      "INSERT INTO ZLog (Timestamp, Caption) SELECT i, 'row ' || i FROM n",
      c.Rows);
  // Without EraseAll the oldest rows are removed until 200 remain. From 250 rows, rowids 1 to 50
  // go and 51 is the first kept; from 201 only rowid 1 goes; from 200 none go. EraseAll empties
  // the log.
  Db().ZLogClear(c.EraseAll);
  EXPECT_EQ(Rows("ZLog"), c.Left);
  if (c.Left > 0) {
    EXPECT_EQ(Value("SELECT MIN(rowid) FROM ZLog"), c.FirstKeptRowid);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZLogClearTest,
                         ::testing::Values(ZLogCase{250, false, 200, 51},
                                           ZLogCase{200, false, 200, 1},
                                           ZLogCase{201, false, 200, 2}, ZLogCase{30, true, 0, 0}));

TEST_F(PMDatabaseTest, OpeningTrimsTheLog) {
  Db().ExecSQL(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 260) "
      "INSERT INTO ZLog (Caption) SELECT 'row' FROM n");
  // Opening trims the log the same way, from 260 rows down to 200.
  Reopen();
  EXPECT_EQ(Rows("ZLog"), 200);
}
