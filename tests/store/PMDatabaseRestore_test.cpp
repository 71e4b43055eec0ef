#include <cmath>
#include <filesystem>

#include "core/DateTime.h"
#include "tests/store/BackupFixture.h"

using namespace orv;
using orvtest::BackupTest;

TEST_F(BackupTest, RestoreRowDescribesTheLatestBackup) {
  TRestoreInfo info;
  EXPECT_FALSE(Db().RestoreLoad(info));  // a new database has no row

  Db().ProviderSave(prCSI);
  for (const char* comment : {"first", "before the collection"}) {
    TRestoreInfo made;
    made.Comment = comment;
    Db().RestoreSave(made);
    EXPECT_EQ(made.DBVersion, 1025);
    EXPECT_EQ(made.Provider, prCSI);
    EXPECT_EQ(made.SWVersion, "4.4.4");
    EXPECT_NEAR(made.Datum, NowLocal(), 1.0 / 1440);
  }
  EXPECT_EQ(Rows("Restore"), 1);
  ASSERT_TRUE(Db().RestoreLoad(info));
  EXPECT_EQ(info.Comment, "before the collection");
  EXPECT_EQ(info.Provider, prCSI);
  EXPECT_EQ(info.DBVersion, 1025);
  // The same row as the startup code reads it.
  TRestoreInfo viaTables;
  FDb.reset();
  ASSERT_EQ(TKovoTables::Info(viaTables, FPath), TKovoTableError::deNoError);
  EXPECT_EQ(viaTables.Comment, "before the collection");
}

TEST_F(BackupTest, RestoreRowCarriesTheFilesOwnVersion) {
  // A file that was never upgraded must not describe itself as 4.1.
  Db().ExecSQL("PRAGMA user_version=1024;");
  TRestoreInfo made;
  Db().RestoreSave(made);
  EXPECT_EQ(made.DBVersion, 1024);
  EXPECT_EQ(Value("SELECT DBVersion FROM Restore"), 1024);
}

TEST(PMDatabaseVacuum, CompactsOnlyBeyondThreeTimesTheRecordedSize) {
  constexpr std::int64_t MB = 1000 * 1000;
  struct {
    std::int64_t Initial, Current;
    bool Due;
  } cases[] = {
      {100 * MB, 299 * MB, false}, {100 * MB, 300 * MB, false}, {100 * MB, 301 * MB, true},
      {0, 301 * MB, false},  // nothing recorded: only the size is recorded
      {100 * MB, 50 * MB, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Initial) + " " + std::to_string(c.Current));
    EXPECT_EQ(TPMDatabase::VacuumDue(c.Initial, c.Current), c.Due);
  }
}

TEST_F(BackupTest, VacuumRecordsCompactsOrLeavesAlone) {
  Grow(2);
  Db().ExecSQL("DELETE FROM Filler");
  const std::int64_t grown = Db().GetDiskSize();
  ASSERT_GT(grown, 2 * 1000 * 1000);

  // Nothing recorded yet: the size is recorded, nothing compacted.
  EXPECT_FALSE(Db().Vacuum());
  EXPECT_EQ(Db().GetInitialDiskSize(), grown);
  EXPECT_EQ(Db().GetDiskSize(), grown);

  // Three times the recorded size is not yet too much.
  const std::int64_t atLimit = (grown + 2) / 3;
  Db().ExecSQL("UPDATE YahooUpdate SET InitDBsize=?", atLimit);
  EXPECT_FALSE(Db().Vacuum());
  EXPECT_EQ(Db().GetInitialDiskSize(), atLimit);
  EXPECT_EQ(Db().GetDiskSize(), grown);

  Db().ExecSQL("UPDATE YahooUpdate SET InitDBsize=?", grown / 3 - 1);
  EXPECT_TRUE(Db().Vacuum());
  EXPECT_LT(Db().GetDiskSize(), grown / 4);
  EXPECT_EQ(Db().GetInitialDiskSize(), Db().GetDiskSize());
}

TEST_F(BackupTest, FailedVacuumChangesNothing) {
  Grow(3);
  Db().ExecSQL("DELETE FROM Filler WHERE rowid % 2 = 0");
  Db().Updates_Defaults();
  Db().ExecSQL("UPDATE YahooUpdate SET InitDBsize=1");
  const std::int64_t rows = Rows("Filler");

  // An open transaction: reported, the recorded size stays.
  Db().BeginTransaction();
  EXPECT_THROW(Db().Vacuum(), EDatabaseError);
  Db().Rollback();
  EXPECT_EQ(Db().GetInitialDiskSize(), 1);

  // A full disk (the rebuilt copy cannot be written).
  const std::int64_t size = Db().GetDiskSize();
  FDb.reset();
  const std::string path = FPath;
  int code = orvtest::RunInChild(
      [&] {
        TPMDatabase db(path);
        try {
          db.Vacuum();
        } catch (const EDatabaseError&) {
          return 1;
        }
        return 0;
      },
      512 * 1024);
  EXPECT_EQ(code, 1);
  Reopen();
  EXPECT_EQ(Db().GetInitialDiskSize(), 1);
  EXPECT_EQ(Rows("Filler"), rows);
  EXPECT_EQ(Db().GetDiskSize(), size);
  EXPECT_TRUE(Db().IntegrityCheck());
}

TEST_F(BackupTest, IntegrityCheckPassesOnlyTheExactOk) {
  std::vector<std::string> lines;
  EXPECT_TRUE(Db().IntegrityCheck(&lines));
  EXPECT_EQ(lines, std::vector<std::string>{"ok"});

  // Damage an index behind the engine's back: its answer is a list of faults
  // that name the index, and "BROKER" holds an "OK".
  Db().ExecSQL("CREATE TABLE T (a INTEGER, b TEXT)");
  Db().ExecSQL("CREATE INDEX BROKER_TI ON T (b)");
  for (int i = 0; i < 50; ++i) Db().ExecSQL("INSERT INTO T VALUES (?, 'BROKER OK')", i);
  Db().ExecSQL("PRAGMA writable_schema=ON");
  Db().ExecSQL(
      "UPDATE sqlite_master SET sql='CREATE INDEX BROKER_TI ON T (a)' WHERE name='BROKER_TI'");
  Db().ExecSQL("PRAGMA writable_schema=OFF");
  Reopen();
  EXPECT_FALSE(Db().IntegrityCheck(&lines));
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0], "ok");
  EXPECT_NE(lines[0].find("BROKER_TI"), std::string::npos) << lines[0];
}
