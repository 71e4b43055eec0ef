/*
 * Tests the create and verify commands of orvandel-cli by running the built tool through a shell
 * and checking its exit code and text. RunCli merges standard error into Out, and RunCliIn also
 * switches to a temporary folder first, so relative names land there and FilesIn can show that
 * nothing was left behind. The tests expect exit 0 on success, 1 when the work fails and 2 on
 * usage errors, with error lines carrying the "orvandel-cli: " prefix. Databases are also opened
 * directly through TSQLite3DatabaseExt to plant rows or hold a lock while the tool runs.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "store/KovoTables.h"
#include "store/SQLite3Database.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

namespace {

// Out holds standard output and error together.
using TRun = orvtest::TShellRun;

TRun RunShell(const std::string& cmd) { return orvtest::RunShell(cmd); }

using orvtest::Quoted;

TRun RunCli(const std::string& AArgs) {
  // "2>&1" merges error lines into Out, so the checks below can find the "orvandel-cli: " prefix
  // there.
  return RunShell(std::string(ORVANDEL_CLI) + " " + AArgs + " 2>&1");
}

// Runs the tool with ADir as its current folder.
TRun RunCliIn(const orvtest::TTempDir& ADir, const std::string& AArgs) {
  // The folder is quoted so that spaces survive the shell, and "&&" keeps the tool from running in
  // the wrong folder if cd fails.
  return RunShell("cd " + Quoted(ADir.Path().string()) + " && " + std::string(ORVANDEL_CLI) + " " +
                  AArgs + " 2>&1");
}

// Only the top-level entries are counted; a created subfolder counts as one.
size_t FilesIn(const orvtest::TTempDir& ADir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(ADir.Path())) ++n;
  return n;
}

}  // namespace

TEST(Cli, CreateThenVerify) {
  orvtest::TTempDir dir;
  // The name has a space and a parent folder that does not exist yet, so create must make the
  // folder and handle the quoting.
  std::string db = dir.File("new folder/a b.db3");
  TRun c = RunCli("create " + Quoted(db));
  EXPECT_EQ(c.Code, 0);
  EXPECT_EQ(c.Out, "deInitialized\n");
  TRun v = RunCli("verify " + Quoted(db));
  EXPECT_EQ(v.Code, 0);
  EXPECT_EQ(v.Out, "outcome=deInitialized code=3 version=4.1\n");
}

TEST(Cli, BadInputEndsInOneLineErrors) {
  orvtest::TTempDir dir;
  // 3000 bytes of 'z' make a file that exists but is not a database.
  orvtest::WriteFileBytes(dir.File("garbage.db3"), std::string(3000, 'z'));
  struct {
    std::string Args;
    std::string Expect;  // a piece of the output
  } cases[] = {
      {"verify " + Quoted(dir.File("missing.db3")), "outcome=deNotFound code=1 version=0.0"},
      {"verify " + Quoted(dir.File("garbage.db3")), "garbage.db3 is not an Orvandel database"},
      {"verify " + Quoted(dir.Path().string()), "outcome=deNotFound"},
      {"create " + Quoted(dir.Path().string()), "is a folder"},
      {"verify", "expects one argument"},
      {"frobnicate", "unknown command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    TRun r = RunCli(c.Args);
    EXPECT_NE(r.Code, 0);
    EXPECT_NE(r.Out.find(c.Expect), std::string::npos) << r.Out;
    // Every failure, whatever its cause, prints the tool's prefix.
    EXPECT_NE(r.Out.find("orvandel-cli: "), std::string::npos) << r.Out;
  }
  // The garbage file is left as it was.
  EXPECT_EQ(orvtest::ReadFileBytes(dir.File("garbage.db3")), std::string(3000, 'z'));
}

TEST(Cli, HelpListsTheCommands) {
  TRun r = RunCli("--help");
  EXPECT_EQ(r.Code, 0);
  for (const char* c : {"create [--replace] DB", "verify DB"})
    EXPECT_NE(r.Out.find(c), std::string::npos);
}

TEST(Cli, CreateReplacesAnExistingFileOnlyWhenTold) {
  orvtest::TTempDir dir;
  std::string db = dir.File("kept.db3");
  ASSERT_EQ(RunCli("create " + Quoted(db)).Code, 0);
  {
    // The block closes the connection before the tool runs again.
    orv::TSQLite3DatabaseExt c(db);
    c.ExecSQL("INSERT INTO Companies (Symbol) VALUES ('KEEP')");
  }
  TRun refused = RunCli("create " + Quoted(db));
  EXPECT_EQ(refused.Code, 1);
  EXPECT_NE(refused.Out.find("already exists (give --replace"), std::string::npos) << refused.Out;
  {
    orv::TSQLite3DatabaseExt c(db);
    EXPECT_EQ(c.GetTableValue("SELECT COUNT(*) FROM Companies"), 1);
    // Held by another program: not even --replace takes it away.
    c.ExecSQL("BEGIN EXCLUSIVE");
    TRun busy = RunCli("create --replace " + Quoted(db));
    EXPECT_EQ(busy.Code, 1);
    EXPECT_NE(busy.Out.find("database is in use"), std::string::npos) << busy.Out;
    TRun verify = RunCli("verify " + Quoted(db));
    EXPECT_NE(verify.Out.find("outcome=deInUse code=6"), std::string::npos) << verify.Out;
    c.ExecSQL("COMMIT");
    // The row planted earlier is still there, which shows the refused --replace left the file as
    // it was.
    EXPECT_EQ(c.GetTableValue("SELECT COUNT(*) FROM Companies"), 1);
  }
  TRun replaced = RunCli("create --replace " + Quoted(db));
  EXPECT_EQ(replaced.Code, 0) << replaced.Out;
  orv::TSQLite3DatabaseExt c(db);
  // Once the lock is released, --replace succeeds and the new database's Companies table is empty.
  EXPECT_EQ(c.GetTableValue("SELECT COUNT(*) FROM Companies"), 0);
}

TEST(Cli, UsageErrorsExitTwoAndLeaveNothingBehind) {
  orvtest::TTempDir dir;
  // No name, two names, an empty name and an unknown option must each exit with 2 and print a
  // usage hint.
  const char* cases[] = {"create", "create a.db3 b.db3", "create ''", "create --force a.db3",
                         "verify", "verify a.db3 b.db3", "verify ''"};
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    TRun r = RunCliIn(dir, args);
    EXPECT_EQ(r.Code, 2) << r.Out;
    EXPECT_NE(r.Out.find("(usage: "), std::string::npos) << r.Out;
  }
  // Help is shown, never taken for a file name.
  for (const char* args : {"create --help", "create -h", "verify --help"}) {
    SCOPED_TRACE(args);
    TRun r = RunCliIn(dir, args);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out.rfind("Usage: orvandel-cli ", 0), 0u) << r.Out;
  }
  // A name ending in a separator is a folder: refused before any folder is made.
  TRun trail = RunCliIn(dir, "create trail/");
  EXPECT_EQ(trail.Code, 1);
  // Zero entries show that the "trail" folder was never created.
  EXPECT_EQ(FilesIn(dir), 0u);
}

TEST(Cli, SpecialSQLiteNamesAreOrdinaryFiles) {
  orvtest::TTempDir dir;
  // These names have special meanings to SQLite, but the tool must treat each one as a plain file
  // in the current folder.
  for (const char* name : {":memory:", "file:x.db3", "file:y?mode=memory"}) {
    SCOPED_TRACE(name);
    TRun c = RunCliIn(dir, "create " + Quoted(name));
    EXPECT_EQ(c.Code, 0) << c.Out;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / name));
    TRun v = RunCliIn(dir, "verify " + Quoted(name));
    EXPECT_EQ(v.Out, "outcome=deInitialized code=3 version=4.1\n");
  }
  // "file:x.db3" was not read as a URI, so no x.db3 appears.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.db3"));
}

TEST(Cli, APageReadFromAFileIsLimitedLikeADownload) {
  orvtest::TTempDir dir;
  const std::string db = dir.File("c.db3");
  ASSERT_EQ(RunCli("create " + Quoted(db)).Code, 0);
  // 64 MB and one byte, sparse: nothing is written to the disk.
  const std::string big = dir.File("big.html");
  orvtest::WriteFileBytes(big, "");
  // 64 MiB plus one is 67108865 bytes, one byte over the 67108864-byte limit given in the message.
  std::filesystem::resize_file(big, 64LL * 1024 * 1024 + 1);
  TRun r =
      RunCli("constituents " + Quoted(db) + " --sp500 " + Quoted(big) + " --djia " + Quoted(big));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Out.find("is larger than the limit of 67108864 bytes"), std::string::npos) << r.Out;
  // No summary line is printed once a page is over the limit.
  EXPECT_EQ(r.Out.find("sp500="), std::string::npos) << r.Out;
}
