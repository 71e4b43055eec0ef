/*
 * Runs the backup, backups, restore, integrity, vacuum and create --replace commands of the
 * command line tool against a fresh database inside a temporary data directory. The tests then
 * read the files and rows directly. Backups are copies named after the database under ORVbackup
 * beside it, numbered per database file, and listed newest first as CSV rows. Restore takes one of
 * those numbers. Further cases cover a database too damaged to open, symbolic links, files left by
 * dead processes, a size limit that stops the copy, and backups named the older way without the
 * extension.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "store/KovoTables.h"
#include "store/SQLite3Database.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

namespace {

using TRun = orvtest::TShellRun;

// Every run goes through orvtest::RunCli with the test's temporary directory.
TRun Cli(const std::string& AArgs, const orvtest::TTempDir& ADir) {
  return orvtest::RunCli(AArgs, ADir);
}

// Wraps the text in single quotes so the shell passes spaces and double quotes literally. Single
// quotes inside the text are not escaped.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// A process id that no longer runs.
long DeadPid() {
  // The child exits at once, and waitpid reaps it. The returned id then belongs to no running
  // process, unless the system reuses it.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

class BackupCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(orv::TKovoTables::Execute(FDb, false), orv::TKovoTableError::deInitialized);
  }
  // Opens a new connection for each query and returns its single integer result.
  std::int64_t Value(const std::string& ASQL) {
    orv::TSQLite3DatabaseExt db(FDb);
    return db.GetTableValue(ASQL);
  }
  // The database object is a temporary, so its connection closes as soon as the statement ends.
  void Exec(const std::string& ASQL) { orv::TSQLite3DatabaseExt(FDb).ExecSQL(ASQL); }

  orvtest::TTempDir FDir;
  // The database sits in data/, so backups land in data/ORVbackup.
  std::string FDb = FDir.File("data/Orvandel.db3");
};

}  // namespace

TEST_F(BackupCli, BackupListRestore) {
  Exec("INSERT INTO Gameplans (idGameplan, Name) VALUES (1, 'Momentum')");
  // The comment holds a comma and double quotes, to test CSV quoting in the listing below.
  TRun b = Cli("backup " + Q(FDb) + " --comment 'first, \"quoted\"'", FDir);
  ASSERT_EQ(b.Code, 0) << b.Err;
  // The first backup gets id 1, and its file is the database's name with ".001" appended.
  EXPECT_EQ(b.Out.rfind("id=1 path=" + FDir.File("data/ORVbackup/Orvandel.db3.001") + " date=", 0),
            0u)
      << b.Out;
  EXPECT_TRUE(b.Out.ends_with(" comment=first, \"quoted\"\n")) << b.Out;
  EXPECT_NE(b.Err.find("backing up"), std::string::npos);
  ASSERT_EQ(Cli("backup " + Q(FDb), FDir).Code, 0);

  TRun l = Cli("backups " + Q(FDb), FDir);
  ASSERT_EQ(l.Code, 0) << l.Err;
  // Splits the listing at each newline. Text after the last newline, if any, is dropped.
  const auto lines = [&] {
    std::vector<std::string> v;
    size_t at = 0, nl;
    while ((nl = l.Out.find('\n', at)) != std::string::npos)
      v.push_back(l.Out.substr(at, nl - at)), at = nl + 1;
    return v;
  }();
  ASSERT_EQ(lines.size(), 3u) << l.Out;
  EXPECT_EQ(lines[0], "id,date,dbversion,provider,program,comment");
  EXPECT_TRUE(lines[1].starts_with("2,")) << lines[1];  // newest first
  EXPECT_TRUE(lines[1].ends_with(",4.1,,4.4.4,")) << lines[1];
  // The comment is enclosed in double quotes because it contains a comma, and each inner double
  // quote is doubled.
  EXPECT_TRUE(lines[2].ends_with(",4.1,,4.4.4,\"first, \"\"quoted\"\"\"")) << lines[2];

  Exec("DELETE FROM Gameplans");
  // The row was deleted after backup 1 was taken, so restoring id 1 brings it back.
  TRun r = Cli("restore " + Q(FDb) + " 1", FDir);
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(r.Out.starts_with("restored=1 date=")) << r.Out;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Gameplans WHERE Name='Momentum'"), 1);
}

TEST_F(BackupCli, RestoreReplacesADatabaseTooDamagedToOpen) {
  ASSERT_EQ(Cli("backup " + Q(FDb) + " --comment good", FDir).Code, 0);
  // 20000 bytes of 'd' replace the database, so the file is no longer a database the store can
  // open.
  orvtest::WriteFileBytes(FDb, std::string(20000, 'd'));
  EXPECT_NE(Cli("integrity " + Q(FDb), FDir).Code, 0);
  TRun r = Cli("restore " + Q(FDb) + " 1", FDir);
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(r.Out.ends_with(" comment=good\n")) << r.Out;
  EXPECT_EQ(Cli("integrity " + Q(FDb), FDir).Out, "ok\n");
}

TEST_F(BackupCli, IntegrityAndVacuum) {
  TRun i = Cli("integrity " + Q(FDb), FDir);
  EXPECT_EQ(i.Code, 0);
  EXPECT_EQ(i.Out, "ok\n");

  TRun v = Cli("vacuum " + Q(FDb), FDir);
  ASSERT_EQ(v.Code, 0) << v.Err;
  // A fresh database has nothing to reclaim, so compacted is 0 and all three sizes equal the
  // current file size.
  const std::string size = std::to_string(std::filesystem::file_size(FDb));
  EXPECT_EQ(v.Out,
            "compacted=0 size_before=" + size + " size=" + size + " recorded=" + size + "\n");

  Exec("CREATE TABLE T (a INTEGER, b TEXT)");
  Exec("CREATE INDEX TI ON T (b)");
  for (int k = 0; k < 20; ++k) Exec("INSERT INTO T VALUES (" + std::to_string(k) + ", 'x')");
  {
    orv::TSQLite3DatabaseExt db(FDb);
    // writable_schema allows the stored definition of TI to be edited, so TI now claims column a
    // while its entries were built on b. Integrity then names TI and exits with 1.
    db.ExecSQL("PRAGMA writable_schema=ON");
    db.ExecSQL("UPDATE sqlite_master SET sql='CREATE INDEX TI ON T (a)' WHERE name='TI'");
  }
  TRun bad = Cli("integrity " + Q(FDb), FDir);
  EXPECT_EQ(bad.Code, 1);
  EXPECT_NE(bad.Out.find("TI"), std::string::npos) << bad.Out;
  EXPECT_NE(bad.Out, "ok\n");
}

TEST_F(BackupCli, Failures) {
  ASSERT_EQ(Cli("backup " + Q(FDb), FDir).Code, 0);
  struct {
    std::string Args;
    std::string Expect;
  } cases[] = {
      {"restore " + Q(FDb) + " 7", "no backup with id 7"},
      {"restore " + Q(FDb) + " one", "ID: expected a whole number of at least 1, got 'one'"},
      {"restore " + Q(FDb) + " 0", "ID: expected a whole number of at least 1, got '0'"},
      {"restore " + Q(FDb), "expects two arguments"},
      {"backup " + Q(FDir.File("missing.db3")), "Database not found"},
      {"backups " + Q(FDir.File("missing.db3")), "Database not found"},
      {"backup " + Q(FDb) + " --comment", "--comment needs a text"},
      {"backup " + Q(FDb) + " --force", "unknown option"},
      {"vacuum", "expects one argument"},
  };
  // Every failure must exit non-zero, print nothing to standard output, and name the problem on
  // standard error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    TRun r = Cli(c.Args, FDir);
    EXPECT_NE(r.Code, 0);
    EXPECT_TRUE(r.Out.empty()) << r.Out;
    EXPECT_NE(r.Err.find(c.Expect), std::string::npos) << r.Err;
  }
}

TEST_F(BackupCli, TwoDatabasesOfOneBaseNameNeverShareABackup) {
  const std::string other = FDir.File("data/Orvandel.sqlite");
  // The second database shares the base name Orvandel but has a different extension, in the same
  // directory.
  ASSERT_EQ(orv::TKovoTables::Execute(other, false), orv::TKovoTableError::deInitialized);
  orv::TSQLite3DatabaseExt(other).ExecSQL(
      "INSERT INTO Gameplans (idGameplan, Name) VALUES (1, 'Only in the other')");
  ASSERT_EQ(Cli("backup " + Q(FDb) + " --comment mine", FDir).Code, 0);
  // Eleven backups of the other file leave ten rows in its listing.
  for (int i = 0; i < 11; ++i)
    ASSERT_EQ(Cli("backup " + Q(other) + " --comment theirs", FDir).Code, 0);

  TRun mine = Cli("backups " + Q(FDb), FDir);
  EXPECT_EQ(orvtest::Lines(mine.Out).size(), 2u) << mine.Out;
  EXPECT_TRUE(mine.Out.ends_with(",mine\n")) << mine.Out;
  TRun theirs = Cli("backups " + Q(other), FDir);
  EXPECT_EQ(orvtest::Lines(theirs.Out).size(), 11u) << theirs.Out;  // header and ten
  EXPECT_EQ(theirs.Out.find("mine"), std::string::npos) << theirs.Out;

  // Id 2 is one of the other file's: never restored into this one.
  TRun r = Cli("restore " + Q(FDb) + " 2", FDir);
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("no backup with id 2"), std::string::npos) << r.Err;
  // The Gameplans row exists only in the other file, so FDb keeps none.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Gameplans"), 0);
  r = Cli("restore " + Q(FDb) + " 1", FDir);
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(r.Out.ends_with(" comment=mine\n")) << r.Out;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Gameplans"), 0);
}

TEST_F(BackupCli, BackupsOfTheOlderNamingAreStillRestored) {
  ASSERT_EQ(Cli("backup " + Q(FDb) + " --comment old", FDir).Code, 0);
  // As an older version named it: without the extension.
  std::filesystem::rename(FDir.File("data/ORVbackup/Orvandel.db3.001"),
                          FDir.File("data/ORVbackup/Orvandel.001"));
  Exec("INSERT INTO Gameplans (idGameplan, Name) VALUES (1, 'After')");
  TRun l = Cli("backups " + Q(FDb), FDir);
  EXPECT_TRUE(l.Out.ends_with(",old\n")) << l.Out;
  // The renamed file still counts toward the numbering, so the next backup is id 2.
  TRun b = Cli("backup " + Q(FDb), FDir);
  EXPECT_EQ(b.Out.rfind("id=2 ", 0), 0u) << b.Out;
  TRun r = Cli("restore " + Q(FDb) + " 1", FDir);
  EXPECT_EQ(r.Code, 0) << r.Err;
  // Backup 1 predates the 'After' row, so restoring it leaves no Gameplans rows.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Gameplans"), 0);
}

TEST_F(BackupCli, RestoreThroughALinkRestoresTheFileAndKeepsTheLink) {
  const std::string real = FDir.File("elsewhere/real.db3");
  std::filesystem::create_directories(FDir.File("elsewhere"));
  // The database is moved elsewhere, and FDb becomes a symbolic link to it.
  std::filesystem::rename(FDb, real);
  std::filesystem::create_symlink(real, FDb);
  ASSERT_EQ(Cli("backup " + Q(FDb) + " --comment linked", FDir).Code, 0);
  Exec("INSERT INTO Gameplans (idGameplan, Name) VALUES (1, 'After the backup')");
  TRun r = Cli("restore " + Q(FDb) + " 1", FDir);
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(r.Out.starts_with("restored=1 ")) << r.Out;
  // After the restore, FDb is still a link to the same target, and the target file holds the
  // restored content.
  EXPECT_TRUE(std::filesystem::is_symlink(FDb));
  EXPECT_EQ(std::filesystem::read_symlink(FDb), real);
  orv::TSQLite3DatabaseExt db(real);
  EXPECT_EQ(db.GetTableValue("SELECT COUNT(*) FROM Gameplans"), 0);
}

TEST_F(BackupCli, CreateReplaceThroughALinkKeepsTheLink) {
  const std::string real = FDir.File("elsewhere/real.db3");
  std::filesystem::create_directories(FDir.File("elsewhere"));
  std::filesystem::rename(FDb, real);
  std::filesystem::create_symlink(real, FDb);
  Exec("INSERT INTO Gameplans (idGameplan, Name) VALUES (1, 'Old')");
  ASSERT_EQ(Cli("create --replace " + Q(FDb), FDir).Code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(FDb));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Gameplans"), 0);
  // A link to a file not there yet: the file is made where the link leads.
  std::filesystem::remove(real);
  ASSERT_EQ(Cli("create --replace " + Q(FDb), FDir).Code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(FDb));
  EXPECT_TRUE(std::filesystem::is_regular_file(real));
}

TEST_F(BackupCli, LeftoversOfKilledRunsGoWhenTheDatabaseIsNextOpened) {
  // Leftovers named with a dead process id, both the ".kept" form and the ".new<pid>-1" form, must
  // be removed. The one named with this test's own id, which is alive during the run, must stay.
  const std::string dead = std::to_string(DeadPid());
  const std::string live = std::to_string(::getpid());
  const std::string kept = FDb + "." + dead + ".kept";
  const std::string fresh = FDb + ".new" + dead + "-1";
  const std::string running = FDb + "." + live + ".kept";
  for (const std::string& f : {kept, fresh, running}) orvtest::WriteFileBytes(f, "left");
  // Integrity only needs to open the database to trigger the cleanup.
  TRun r = Cli("integrity " + Q(FDb), FDir);
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_TRUE(std::filesystem::exists(running));
}

TEST_F(BackupCli, BackupOnAFullDiskLeavesNoRowOfABackupThatDoesNotExist) {
  Exec("CREATE TABLE Filler (b BLOB)");
  // Eight blobs of 262144 bytes make a 2 MiB file, larger than the limit set below.
  for (int i = 0; i < 8; ++i) Exec("INSERT INTO Filler VALUES (randomblob(262144))");
  // Files may not grow beyond 1 MB (512 kB in dash's blocks): the database
  // stays as it is, the copy cannot be written.
  TRun r = orvtest::RunShell("ulimit -f 1024; trap '' XFSZ; " + std::string(ORVANDEL_CLI) +
                             " backup " + Q(FDb) + " --comment full 2>&1");
  EXPECT_EQ(r.Code, 1) << r.Out;
  // The failed copy must leave no row in the Restore table.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Restore"), 0);
  EXPECT_EQ(Cli("backups " + Q(FDb), FDir).Out, "id,date,dbversion,provider,program,comment\n");
  // With room again, the backup and its row are there.
  ASSERT_EQ(Cli("backup " + Q(FDb) + " --comment room", FDir).Code, 0);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Restore WHERE Comment='room'"), 1);
}
