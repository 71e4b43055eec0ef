/*
 * Tests making database backups and restoring them. MakeBackupFile copies the open database into
 * the backup folder under a name from BackupFilePath and an id from TRestoreList::FreeID.
 * TRestoreList reads what each backup says about itself, and RestoreDatabase swaps a listed backup
 * in for the file behind FDb and reopens it. Each path is interrupted by an exception from the
 * progress callback, by a child killed with _exit, and by a size limit given to the child. The
 * tests check that the working database survives and that no stray files stay beside it.
 */
#include "store/BackupCopy.h"

#include <filesystem>
#include <stdexcept>

#include "tests/store/BackupFixture.h"

using namespace orv;
using orvtest::BackupTest;
namespace fs = std::filesystem;

namespace {

TGameplanRow Plan(const char* AName) {
  TGameplanRow p;
  p.Name = AName;
  // Filling the rule bytes with 7 gives the plan non-empty content to save.
  p.Rules.Bytes.fill(7);
  return p;
}

// Files in the backup folder and beside the database, by name.
std::vector<std::string> Names(const std::string& ADir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing or unreadable folder ends the loop through ec, so a backup folder that does not
  // exist yet lists as empty.
  for (fs::directory_iterator it(ADir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // Sorted so the lists compare equal to fixed vectors whatever order the directory gives.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class BackupCopyTest : public BackupTest {
 protected:
  // A backup made the way the dialog makes it.
  TRestore Backup(const std::string& AComment) {
    TRestoreList list(FPath);
    TRestore r;
    r.Id = list.FreeID();
    r.Path = BackupFilePath(FPath, r.Id);
    r.Info.Comment = AComment;
    // The Restore row is written before copying, so the backup file carries this comment; the
    // listing reads the comment from the file.
    Db().RestoreSave(r.Info);
    std::string error;
    EXPECT_TRUE(MakeBackupFile(Db(), r.Path, error)) << error;
    return r;
  }
  bool PlanExists(const char* AName) { return Db().GameplanID(AName) > 0; }
};

TEST_F(BackupCopyTest, BackupIsListedWithItsCommentAndLeavesNothingElse) {
  Db().ProviderSave(prYahoo);
  TRestore made = Backup("before the update");
  // The first free id is 1, and BackupFilePath(FPath, 1) gives pm.db3.001.
  EXPECT_EQ(made.Id, 1);
  TRestoreList list(FPath);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].Info.Comment, "before the update");
  EXPECT_EQ(list[0].Info.Provider, prYahoo);
  EXPECT_EQ(list[0].Info.DBVersion, 1025);
  EXPECT_EQ(Names(BackupDir()), std::vector<std::string>{"pm.db3.001"});
  // An empty comment (a cancelled comment box) still makes the backup.
  TRestore second = Backup("");
  EXPECT_EQ(second.Id, 2);
  // Load rereads the folder, so the second backup appears.
  list.Load(false);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(BackupCopyTest, BackupRefusesAnOpenTransactionAndAnExistingName) {
  std::string error;
  Db().BeginTransaction();
  Db().ExecSQL("INSERT INTO ZLog (Caption) VALUES ('uncommitted')");
  // With a transaction open, the copy is refused, with an error that mentions it, and no file is
  // written.
  EXPECT_FALSE(MakeBackupFile(Db(), BackupFilePath(FPath, 1), error));
  EXPECT_NE(error.find("transaction"), std::string::npos) << error;
  Db().Rollback();
  EXPECT_TRUE(Names(BackupDir()).empty());

  const std::string taken = PutBackup(1, 45000, "keep me");
  const std::string bytes = orvtest::ReadFileBytes(taken);
  // An existing target is never overwritten; its bytes stay the same.
  EXPECT_FALSE(MakeBackupFile(Db(), taken, error));
  EXPECT_NE(error.find("already exists"), std::string::npos) << error;
  EXPECT_EQ(orvtest::ReadFileBytes(taken), bytes);
}

TEST_F(BackupCopyTest, BackupCutShortLeavesNoFileThatCouldBeRestored) {
  // Enlarged so the copy takes several steps, and the callback runs while part of it is still
  // left.
  Grow(1);
  const std::string target = BackupFilePath(FPath, 1);
  std::string error;
  // Stopped by an exception midway: the partial copy is removed at once.
  EXPECT_THROW(MakeBackupFile(Db(), target, error,
                              [](int ARemaining, int) {
                                if (ARemaining > 0) throw std::runtime_error("stop");
                              }),
               std::runtime_error);
  EXPECT_TRUE(Names(BackupDir()).empty());

  // Killed midway: the partial file stays until the next listing, which
  // neither lists it nor keeps it.
  FDb.reset();
  const std::string path = FPath;
  int code = orvtest::RunInChild([&] {
    TPMDatabase db(path);
    std::string e;
    MakeBackupFile(db, target, e, [](int ARemaining, int) {
      // _exit skips all cleanup, so the .partial file remains on disk.
      if (ARemaining > 0) ::_exit(9);
    });
    return 0;
  });
  EXPECT_EQ(code, 9);
  ASSERT_FALSE(Names(BackupDir()).empty());
  EXPECT_TRUE(Names(BackupDir())[0].ends_with(".partial")) << Names(BackupDir())[0];
  Reopen();
  // Listing ignores the partial file and deletes it, so FreeID is 1 again.
  TRestoreList list(FPath);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(Names(BackupDir()).empty());
  EXPECT_EQ(list.FreeID(), 1);
}

TEST_F(BackupCopyTest, BackupOnAFullDiskIsReportedAndRemoved) {
  Grow(2);
  FDb.reset();
  const std::string path = FPath;
  const std::string target = BackupFilePath(FPath, 1);
  int code = orvtest::RunInChild(
      [&] {
        TPMDatabase db(path);
        std::string e;
        // The exit code tells success (0), failure with a message (1) and failure without one (2);
        // only 1 passes.
        return MakeBackupFile(db, target, e) ? 0 : (e.empty() ? 2 : 1);
      },
      1024 * 1024);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(Names(BackupDir()).empty());
  Reopen();
  EXPECT_TRUE(Db().IntegrityCheck());
}

TEST_F(BackupCopyTest, RestoreBringsBackAGamePlanDeletedAfterTheBackup) {
  TGameplanRow plan = Plan("Momentum");
  ASSERT_TRUE(Db().GameplanSave(plan, false));
  TRestore made = Backup("with Momentum");
  Db().GameplanDelete("Momentum");
  ASSERT_FALSE(PlanExists("Momentum"));

  std::string error;
  TRestoreList list(FPath);
  // Restoring replaces the file behind FDb, so the deleted plan returns and the Restore row
  // carries the backup's comment.
  ASSERT_TRUE(RestoreDatabase(FDb, list[0], error)) << error;
  EXPECT_TRUE(PlanExists("Momentum"));
  TRestoreInfo info;
  ASSERT_TRUE(Db().RestoreLoad(info));
  EXPECT_EQ(info.Comment, "with Momentum");
  // Nothing is left beside the database; the backup itself stays.
  EXPECT_EQ(Names(FDir.Path().string()), (std::vector<std::string>{"ORVbackup", "pm.db3"}));
  EXPECT_EQ(TRestoreList(FPath).Count(), 1);
}

TEST_F(BackupCopyTest, RestoreRefusals) {
  TGameplanRow plan = Plan("Current");
  Db().GameplanSave(plan, false);
  const std::string garbage = BackupDir() + "/pm.004";
  struct {
    const char* Name;
    std::function<TRestore()> Make;
    const char* Expect;
  } cases[] = {
      {"newer version in the row",
       [&] {
         // The third info value is the version checked: 1026 in the listed info here, while the
         // next case puts 1026 only into the file's user_version.
         return TRestore{{45000, 2, 1026, "4.5", "newer"}, 1, PutBackup(1, 45000, "n", 1026)};
       },
       "newer"},
      {"newer version in the file",
       [&] {
         std::string p = PutBackup(2, 45000, "file newer");
         TSQLite3DatabaseExt(p).ExecSQL("PRAGMA user_version=1026;");
         return TRestore{{45000, 2, 1025, "4.4.4", "file newer"}, 2, p};
       },
       "newer"},
      {"missing file",
       [&] {
         return TRestore{{45000, 2, 1025, "4.4.4", ""}, 3, BackupDir() + "/pm.003"};
       },
       "not found"},
      {"not a database",
       [&] {
         fs::create_directories(BackupDir());
         // 8192 bytes of g, which cannot be read as a database.
         orvtest::WriteFileBytes(garbage, std::string(8192, 'g'));
         return TRestore{{45000, 2, 1025, "4.4.4", ""}, 4, garbage};
       },
       "not a database"},
      {"no Restore row",
       [&] {
         // The false argument leaves out the Restore row the restore needs.
         return TRestore{{45000, 2, 1025, "4.4.4", ""}, 5, PutBackup(5, 0, "", 1025, false)};
       },
       "Restore row"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string error;
    EXPECT_FALSE(RestoreDatabase(FDb, c.Make(), error));
    EXPECT_NE(error.find(c.Expect), std::string::npos) << error;
    // After each refusal FDb is still open, the current plan is kept, and only ORVbackup and
    // pm.db3 sit beside it.
    ASSERT_TRUE(FDb);
    EXPECT_TRUE(PlanExists("Current"));
    EXPECT_EQ(Names(FDir.Path().string()), (std::vector<std::string>{"ORVbackup", "pm.db3"}));
  }
}

TEST_F(BackupCopyTest, RestoreCutShortOrOnAFullDiskKeepsTheDatabase) {
  Grow(2);
  Backup("big");
  TGameplanRow plan = Plan("After the backup");
  Db().GameplanSave(plan, false);
  const TRestore backup = TRestoreList(FPath)[0];

  std::string error;
  // An exception from the callback leaves FDb open with the plan saved after the backup.
  EXPECT_THROW(RestoreDatabase(FDb, backup, error,
                               [](int ARemaining, int) {
                                 if (ARemaining > 0) throw std::runtime_error("stop");
                               }),
               std::runtime_error);
  ASSERT_TRUE(FDb);
  EXPECT_TRUE(PlanExists("After the backup"));

  FDb.reset();
  const std::string path = FPath;
  struct {
    const char* Name;
    rlim_t Limit;
    bool Kill;
    int Expect;
  } cases[] = {{"killed midway", RLIM_INFINITY, true, 9}, {"full disk", 1024 * 1024, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    int code = orvtest::RunInChild(
        [&] {
          auto db = std::make_unique<TPMDatabase>(path);
          std::string e;
          bool ok = RestoreDatabase(db, backup, e, [&](int ARemaining, int) {
            // Only the kill case exits at once; the full-disk case runs until its writes fail and
            // returns 1.
            if (c.Kill && ARemaining > 0) ::_exit(9);
          });
          return ok ? 0 : 1;
        },
        c.Limit);
    EXPECT_EQ(code, c.Expect);
    Reopen();
    EXPECT_TRUE(PlanExists("After the backup"));
    EXPECT_TRUE(Db().IntegrityCheck());
    // Closed again so the next child starts without the test's handle.
    FDb.reset();
  }
  Reopen();
  // The next restore clears what the killed one left beside the database.
  std::string e;
  // A restore that completes clears the killed run's leftovers and brings back the backup, which
  // lacks the later plan.
  ASSERT_TRUE(RestoreDatabase(FDb, backup, e)) << e;
  EXPECT_FALSE(PlanExists("After the backup"));
  EXPECT_EQ(Names(FDir.Path().string()), (std::vector<std::string>{"ORVbackup", "pm.db3"}));
}

TEST_F(BackupCopyTest, RestoreThatCannotBeOpenedPutsTheOldFileBack) {
  // A sound file with a Restore row whose tables the program cannot read.
  const std::string odd = PutBackup(1, 45000, "odd layout");
  {
    TSQLite3DatabaseExt db(odd);
    db.ExecSQL("DROP TABLE YahooUpdate");
    // A table the program needs is replaced by one of another shape, so the file is a sound
    // database that the program still cannot open.
    db.ExecSQL("CREATE TABLE YahooUpdate (Something INTEGER)");
  }
  TGameplanRow plan = Plan("Current");
  Db().GameplanSave(plan, false);
  std::string error;
  // Opening fails after the swap, so the old file is put back and its plan remains.
  EXPECT_FALSE(RestoreDatabase(FDb, TRestoreList(FPath)[0], error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
  ASSERT_TRUE(FDb);
  EXPECT_TRUE(PlanExists("Current"));
  EXPECT_EQ(Names(FDir.Path().string()), (std::vector<std::string>{"ORVbackup", "pm.db3"}));
}

TEST_F(BackupCopyTest, RestoreWaitsForNoOtherProgram) {
  Backup("b");
  TSQLite3DatabaseExt other(FPath);
  other.ExecSQL("BEGIN EXCLUSIVE");
  std::string error;
  // An exclusive lock held by another connection makes the restore fail at once with in use,
  // instead of waiting.
  EXPECT_FALSE(RestoreDatabase(FDb, TRestoreList(FPath)[0], error));
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  other.ExecSQL("ROLLBACK");
}

TEST_F(BackupCopyTest, JournalLeftByACrashedWriterDoesNotReachTheRestoredFile) {
  TGameplanRow plan = Plan("In the backup");
  Db().GameplanSave(plan, false);
  Backup("b");
  TGameplanRow later = Plan("Only in the working file");
  Db().GameplanSave(later, false);
  const TRestore backup = TRestoreList(FPath)[0];
  FDb.reset();
  // Prepare, Swap and Finish are the restore's steps, run one by one so the crash can fall between
  // Prepare and Swap.
  TRestoreJob job(FPath, backup);
  std::string error;
  ASSERT_TRUE(job.Prepare(error)) << error;

  // A writer dies inside a large transaction: its journal stays beside the file.
  const std::string path = FPath;
  EXPECT_EQ(orvtest::RunInChild([&] {
              TSQLite3DatabaseExt db(path);
              // A cache of 5 pages forces the large transaction to spill to disk, which writes the
              // rollback journal.
              db.ExecSQL("PRAGMA cache_size=5");
              db.ExecSQL("BEGIN");
              db.ExecSQL("DELETE FROM Gameplans");
              db.ExecSQL("CREATE TABLE Filler (b BLOB)");
              for (int i = 0; i < 40; ++i)
                db.ExecSQL("INSERT INTO Filler VALUES (randomblob(65536))");
              ::_exit(7);
              return 0;
            }),
            7);
  ASSERT_TRUE(fs::exists(FPath + "-journal"));

  ASSERT_TRUE(job.Swap(error)) << error;
  // Swap removes the journal, so the restored file opens without the dead writer's changes.
  EXPECT_FALSE(fs::exists(FPath + "-journal"));
  Reopen();
  job.Finish();
  EXPECT_TRUE(Db().IntegrityCheck());
  EXPECT_TRUE(PlanExists("In the backup"));
  EXPECT_FALSE(PlanExists("Only in the working file"));
  EXPECT_FALSE(Db().TableExists("Filler"));
  EXPECT_EQ(Names(FDir.Path().string()), (std::vector<std::string>{"ORVbackup", "pm.db3"}));
}

TEST_F(BackupCopyTest, RestoreRefusesTheBackupOfAnotherFileWithTheSameBaseName) {
  const std::string other = FDir.File("pm.sqlite");
  fs::copy_file(FPath, other);
  {
    TPMDatabase db(other);
    TGameplanRow plan = Plan("Only in pm.sqlite");
    db.GameplanSave(plan, false);
  }
  const std::string theirs = PutBackup(1, 45000, "of pm.sqlite", 1025, true, other);
  {
    TPMDatabase db(theirs);
    TGameplanRow plan = Plan("Only in pm.sqlite");
    db.GameplanSave(plan, false);
  }
  // A backup made from pm.sqlite is not listed for pm.db3, and a direct restore of it is refused.
  EXPECT_EQ(TRestoreList(FPath).Count(), 0);
  std::string error;
  EXPECT_FALSE(RestoreDatabase(FDb, TRestore{{45000, 2, 1025, "4.4.4", ""}, 1, theirs}, error));
  EXPECT_NE(error.find("another database file"), std::string::npos) << error;
  ASSERT_TRUE(FDb);
  EXPECT_FALSE(PlanExists("Only in pm.sqlite"));
}

TEST_F(BackupCopyTest, RestoreThroughALinkRestoresTheFileAndKeepsTheLink) {
  // The database lives elsewhere; the program was given a link to it.
  const std::string real = FDir.File("store/real.db3");
  fs::create_directories(FDir.File("store"));
  FDb.reset();
  fs::rename(FPath, real);
  // FPath becomes a symbolic link to the real file in store.
  fs::create_symlink(real, FPath);
  Reopen();
  TGameplanRow plan = Plan("In the backup");
  Db().GameplanSave(plan, false);
  Backup("b");
  Db().GameplanDelete("In the backup");

  std::string error;
  ASSERT_TRUE(RestoreDatabase(FDb, TRestoreList(FPath)[0], error)) << error;
  // The link stays in place and still leads to the real file, which now holds the restored
  // content.
  EXPECT_TRUE(fs::is_symlink(FPath));
  EXPECT_EQ(fs::read_symlink(FPath), real);
  EXPECT_TRUE(PlanExists("In the backup"));
  FDb.reset();
  EXPECT_GT(TPMDatabase(real).GameplanID("In the backup"), 0);
  // Nothing is left beside the real file either.
  EXPECT_EQ(Names(FDir.File("store")), std::vector<std::string>{"real.db3"});
}

TEST_F(BackupCopyTest, FailedBackupLeavesTheDatabaseRowAsItWas) {
  TRestoreInfo last{0, 0, 0, "", "last good"};
  Db().RestoreSave(last);
  TRestore made;
  made.Id = 1;
  made.Path = BackupFilePath(FPath, 1);
  made.Info.Comment = "never made";
  // RestoreStamp fills made.Info; the row stays "last good", as the checks after the failed copy
  // show.
  Db().RestoreStamp(made.Info);
  std::string error;
  EXPECT_THROW(MakeBackupFile(Db(), made.Path, made.Info, error,
                              [](int ARemaining, int) {
                                // Throws on the first call, even if 0 is already the remaining
                                // count.
                                if (ARemaining >= 0) throw std::runtime_error("disk full");
                              }),
               std::runtime_error);
  TRestoreInfo info;
  ASSERT_TRUE(Db().RestoreLoad(info));
  EXPECT_EQ(info.Comment, "last good");
  EXPECT_TRUE(Names(BackupDir()).empty());

  // A backup that stands describes itself; the database row follows only on request.
  ASSERT_TRUE(MakeBackupFile(Db(), made.Path, made.Info, error)) << error;
  TRestoreList list(FPath);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].Info.Comment, "never made");
  EXPECT_EQ(list[0].Info.DBVersion, 1025);
  ASSERT_TRUE(Db().RestoreLoad(info));
  EXPECT_EQ(info.Comment, "last good");
}

TEST_F(BackupCopyTest, BackupOnAFullDiskLeavesNoRowOfABackupThatDoesNotExist) {
  Grow(2);
  FDb.reset();
  const std::string path = FPath;
  int code = orvtest::RunInChild(
      [&] {
        TPMDatabase db(path);
        TRestore made;
        made.Id = 1;
        made.Path = BackupFilePath(path, 1);
        made.Info.Comment = "never made";
        db.RestoreStamp(made.Info);
        std::string e;
        if (!MakeBackupFile(db, made.Path, made.Info, e)) return 1;
        // The row is written only after the copy succeeds, so a failed copy leaves none.
        db.RestoreWrite(made.Info);
        return 0;
      },
      1024 * 1024);
  EXPECT_EQ(code, 1);
  Reopen();
  TRestoreInfo info;
  // No row was ever saved in this database, so RestoreLoad finds none.
  EXPECT_FALSE(Db().RestoreLoad(info)) << info.Comment;
  EXPECT_TRUE(Names(BackupDir()).empty());
}

TEST_F(BackupCopyTest, LeftoversOfKilledProgramsGoWhenTheDatabaseIsOpened) {
  const std::string dead = std::to_string(orvtest::DeadPid());
  const std::string live = std::to_string(::getpid());
  struct {
    std::string Name;
    bool Removed;
  } cases[] = {
      {"pm.db3." + dead + ".kept", true},
      {"pm.db3." + dead + ".restore", true},
      {"pm.db3." + dead + ".restore-journal", true},
      {"pm.db3.new" + dead + "-1", true},
      {"pm.db3.new" + dead + "-12-journal", true},
      // A program that still runs needs its files.
      {"pm.db3." + live + ".kept", false},
      {"pm.db3.new" + live + "-1", false},
      // Not such a file.
      {"pm.db3." + dead + ".kept.txt", false},
      {"pm.db3.new" + dead, false},
      {"pm.db3.newx-1", false},
      {"pm.db3.kept", false},
      {"other.db3." + dead + ".kept", false},
      {"pm.db3." + dead + "x.kept", false},
  };
  FDb.reset();
  for (const auto& c : cases) orvtest::WriteFileBytes(FDir.File(c.Name), "left");
  // Opening the database removes the matching files of dead processes and keeps every other name.
  Reopen();
  for (const auto& c : cases) EXPECT_EQ(fs::exists(FDir.File(c.Name)), !c.Removed) << c.Name;

  // Beside the file a link leads to as well.
  FDb.reset();
  const std::string real = FDir.File("store/real.db3");
  fs::create_directories(FDir.File("store"));
  fs::rename(FPath, real);
  fs::create_symlink(real, FPath);
  orvtest::WriteFileBytes(real + "." + dead + ".kept", "left");
  // Cleanup also runs beside the file the link leads to, not only beside the link.
  Reopen();
  EXPECT_FALSE(fs::exists(real + "." + dead + ".kept"));
}
