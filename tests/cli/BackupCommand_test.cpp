#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "store/KovoTables.h"
#include "store/SQLite3Database.h"
#include "support/TestEnv.h"
#include "support/ShellRun.h"

namespace {

using TRun = orvtest::TShellRun;

TRun Cli(const std::string& AArgs, const orvtest::TTempDir& ADir) {
  return orvtest::RunCli(AArgs, ADir);
}

std::string Q(const std::string& s) { return "'" + s + "'"; }

class BackupCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(orv::TKovoTables::Execute(FDb, false), orv::TKovoTableError::deInitialized);
  }
  std::int64_t Value(const std::string& ASQL) {
    orv::TSQLite3DatabaseExt db(FDb);
    return db.GetTableValue(ASQL);
  }
  void Exec(const std::string& ASQL) { orv::TSQLite3DatabaseExt(FDb).ExecSQL(ASQL); }

  orvtest::TTempDir FDir;
  std::string FDb = FDir.File("data/Orvandel.db3");
};

}  // namespace

TEST_F(BackupCli, BackupListRestore) {
  Exec("INSERT INTO Gameplans (idGameplan, Name) VALUES (1, 'Momentum')");
  TRun b = Cli("backup " + Q(FDb) + " --comment 'first, \"quoted\"'", FDir);
  ASSERT_EQ(b.Code, 0) << b.Err;
  EXPECT_EQ(b.Out.rfind("id=1 path=" + FDir.File("data/ORVbackup/Orvandel.001") + " date=", 0), 0u)
      << b.Out;
  EXPECT_TRUE(b.Out.ends_with(" comment=first, \"quoted\"\n")) << b.Out;
  EXPECT_NE(b.Err.find("backing up"), std::string::npos);
  ASSERT_EQ(Cli("backup " + Q(FDb), FDir).Code, 0);

  TRun l = Cli("backups " + Q(FDb), FDir);
  ASSERT_EQ(l.Code, 0) << l.Err;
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
  EXPECT_TRUE(lines[2].ends_with(",4.1,,4.4.4,\"first, \"\"quoted\"\"\"")) << lines[2];

  Exec("DELETE FROM Gameplans");
  TRun r = Cli("restore " + Q(FDb) + " 1", FDir);
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(r.Out.starts_with("restored=1 date=")) << r.Out;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Gameplans WHERE Name='Momentum'"), 1);
}

TEST_F(BackupCli, RestoreReplacesADatabaseTooDamagedToOpen) {
  ASSERT_EQ(Cli("backup " + Q(FDb) + " --comment good", FDir).Code, 0);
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
  const std::string size = std::to_string(std::filesystem::file_size(FDb));
  EXPECT_EQ(v.Out,
            "compacted=0 size_before=" + size + " size=" + size + " recorded=" + size + "\n");

  Exec("CREATE TABLE T (a INTEGER, b TEXT)");
  Exec("CREATE INDEX TI ON T (b)");
  for (int k = 0; k < 20; ++k) Exec("INSERT INTO T VALUES (" + std::to_string(k) + ", 'x')");
  {
    orv::TSQLite3DatabaseExt db(FDb);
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
      {"restore " + Q(FDb) + " one", "ID must be a backup id"},
      {"restore " + Q(FDb), "expects two arguments"},
      {"backup " + Q(FDir.File("missing.db3")), "Database not found"},
      {"backups " + Q(FDir.File("missing.db3")), "Database not found"},
      {"backup " + Q(FDb) + " --comment", "--comment needs a text"},
      {"backup " + Q(FDb) + " --force", "unknown option"},
      {"vacuum", "expects one argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    TRun r = Cli(c.Args, FDir);
    EXPECT_NE(r.Code, 0);
    EXPECT_TRUE(r.Out.empty()) << r.Out;
    EXPECT_NE(r.Err.find(c.Expect), std::string::npos) << r.Err;
  }
}
