// Every command on files that are not this program's current database: an
// empty file, no database at all, another program's SQLite file, a newer
// version, a 4.0 file and a file another program holds locked. Each is refused
// with one line and left as it was; the housekeeping takes a 4.0 file without
// changing its tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

using orvtest::Quoted;

// Every table's creation statement and the user version: what a command must
// not change.
std::string Schema(const std::string& APath) {
  TSQLite3DatabaseExt db(APath);
  std::string out = std::to_string(db.GetTableValue("PRAGMA user_version;"));
  for (auto t = db.GetUniTable("SELECT name,sql FROM sqlite_master ORDER BY name"); !t->Eof();
       t->Next())
    out += "\n" + t->FieldAsString(0) + ": " + t->FieldAsString(1);
  return out;
}

class FileKindsCli : public ::testing::Test {
 protected:
  orvtest::TTempDir FDir;
  std::string FCurrent = FDir.File("current.db3");

  void SetUp() override {
    ASSERT_EQ(TKovoTables::Execute(FCurrent, false), TKovoTableError::deInitialized);
    std::filesystem::create_directories(FDir.File("csi"));
    orvtest::WriteFileBytes(FDir.File("plan.json"), R"({"Name":"p"})");
    orvtest::WriteFileBytes(FDir.File("sp500.html"), "<html></html>");
  }
  orvtest::TShellRun Run(const std::string& AArgs) { return orvtest::RunCli(AArgs, FDir); }
  // A synthetic 4.0 file (SP500 without its Monday columns, no Broker table).
  std::string OldFile(const std::string& AName, int AVersion = 0x0400) {
    const std::string path = FDir.File(AName);
    const auto made =
        orvtest::RunShell("python3 " + Quoted(orvtest::FixturePath("../../tools/make_old_db")) +
                          " " + Quoted(FCurrent) + " " + Quoted(path));
    EXPECT_EQ(made.Code, 0) << made.Out;
    if (AVersion != 0x0400)
      TSQLite3DatabaseExt(path).ExecSQL("PRAGMA user_version=" + std::to_string(AVersion));
    return path;
  }
  // Each command with DB where the database goes.
  static std::vector<std::string> Commands() {
    return {"quotes DB S0",
            "integrity DB",
            "load DB",
            "vacuum DB",
            "backup DB",
            "collect DB --provider csi --data CSI",
            "symbol DB S0",
            "watchlist DB list",
            "plan DB list",
            "update DB --stop-after usSectors",
            "broker DB list",
            "catalogue DB",
            "constituents DB --sp500 SP500",
            "tutorials DB load",
            "portfolios DB --plan PLAN",
            "backtest DB --plan PLAN",
            "trend-export DB --watchlist All",
            "upgrade DB"};
  }
  std::string Args(std::string ACommand, const std::string& ADb) {
    auto put = [&](const std::string& AWord, const std::string& AValue) {
      const auto at = ACommand.find(AWord);
      if (at != std::string::npos) ACommand.replace(at, AWord.size(), Quoted(AValue));
    };
    put("DB", ADb);
    put("CSI", FDir.File("csi"));
    put("SP500", FDir.File("sp500.html"));
    put("PLAN", FDir.File("plan.json"));
    return ACommand;
  }
};

}  // namespace

TEST_F(FileKindsCli, EveryCommandRefusesAFileThatIsNotOursUnchanged) {
  const std::string empty = FDir.File("empty.db3");
  orvtest::WriteFileBytes(empty, "");
  const std::string garbage = FDir.File("garbage.db3");
  orvtest::WriteFileBytes(garbage, std::string(4096, 'x'));
  const std::string foreign = FDir.File("notes.db3");
  TSQLite3DatabaseExt(foreign).ExecSQL("CREATE TABLE notes (t TEXT)");
  const std::string foreign40 = FDir.File("notes40.db3");
  {
    TSQLite3DatabaseExt db(foreign40);
    db.ExecSQL("CREATE TABLE notes (t TEXT)");
    db.ExecSQL("PRAGMA user_version=1024");
  }
  const std::string newer = OldFile("newer.db3", 0x0402);

  struct Kind {
    const char* What;
    std::string Path;
    std::string Refusal;         // every command but upgrade
    std::string UpgradeRefusal;  // upgrade
  };
  const Kind kinds[] = {
      {"empty file", empty, empty + " is not an Orvandel database",
       "Not an Orvandel 4.0 database: the file holds no tables"},
      {"/dev/null", "/dev/null", "/dev/null is not an Orvandel database",
       "Not an Orvandel 4.0 database: the file holds no tables"},
      {"no database", garbage, garbage + " is not an Orvandel database",
       "Not an Orvandel 4.0 database: file is not a database"},
      {"foreign", foreign, foreign + " is not an Orvandel database",
       "Not an Orvandel 4.0 database: the table Companies is missing"},
      {"foreign of version 4.0", foreign40, foreign40 + " is not an Orvandel database",
       "Not an Orvandel 4.0 database: the table Companies is missing"},
      {"newer", newer, "has version 4.2, newer than 4.1: not changed",
       "has version 4.2, newer than 4.1: not changed"},
  };
  for (const Kind& k : kinds) {
    const std::string bytes = orvtest::ReadFileBytes(k.Path);
    for (const std::string& command : Commands()) {
      SCOPED_TRACE(std::string(k.What) + ": " + command);
      const auto r = Run(Args(command, k.Path));
      EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
      EXPECT_NE(r.Err.find(command.rfind("upgrade", 0) == 0 ? k.UpgradeRefusal : k.Refusal),
                std::string::npos)
          << r.Err;
      EXPECT_EQ(r.Err.find("Error ["), std::string::npos) << r.Err;
      EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line: " << r.Err;
      EXPECT_EQ(r.Out, "");
      EXPECT_EQ(orvtest::ReadFileBytes(k.Path), bytes);
    }
  }
  // The check itself says what a file that is no database is.
  const auto r = Run("verify " + Quoted(garbage));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find(garbage + " is not an Orvandel database"), std::string::npos) << r.Err;
}

TEST_F(FileKindsCli, A40FileIsUpgradedFirstAndHousekeptWithoutChangingItsTables) {
  const std::string old = OldFile("old.db3");
  const std::string schema = Schema(old);
  for (const std::string& command : Commands()) {
    if (command.rfind("upgrade", 0) == 0) continue;  // the upgrade's own tests
    SCOPED_TRACE(command);
    const auto r = Run(Args(command, old));
    const bool housekeeping = command.rfind("integrity", 0) == 0 ||
                              command.rfind("vacuum", 0) == 0 || command.rfind("backup", 0) == 0;
    if (housekeeping) {
      EXPECT_EQ(r.Code, 0) << r.Err;
    } else {
      EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
      EXPECT_NE(r.Err.find("Upgrade the database first (orvandel-cli upgrade DB)"),
                std::string::npos)
          << r.Err;
      EXPECT_EQ(r.Out, "");
    }
    EXPECT_EQ(Schema(old), schema);
  }
  EXPECT_EQ(Run("integrity " + Quoted(old)).Out, "ok\n");
}

TEST_F(FileKindsCli, AFileInUseIsNamedWithItsHolder) {
  const std::string bytes = orvtest::ReadFileBytes(FCurrent);
  TSQLite3DatabaseExt holder(FCurrent);
  holder.ExecSQL("BEGIN EXCLUSIVE");
  holder.ExecSQL("INSERT INTO ZLog (Caption) VALUES ('held')");
  // Each command waits out its busy timeout (up to ten seconds) before it
  // refuses, so they wait side by side: a waiting command holds no lock on the
  // file, and each writes its errors to a file of its own.
  const std::vector<std::string> commands = Commands();
  std::vector<std::future<orvtest::TShellRun>> runs;
  for (std::size_t i = 0; i < commands.size(); ++i)
    runs.push_back(std::async(std::launch::async, [this, &commands, i] {
      const std::string err = FDir.File("in_use_stderr" + std::to_string(i) + ".txt");
      orvtest::TShellRun r = orvtest::RunShell(std::string(ORVANDEL_CLI) + " " +
                                               Args(commands[i], FCurrent) + " 2>" + Quoted(err));
      r.Err = orvtest::ReadFileBytes(err);
      return r;
    }));
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i]);
    const orvtest::TShellRun r = runs[i].get();
    EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
    // The holder is this test program.
    EXPECT_NE(r.Err.find("The database is in use by another program (test_cli)"), std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("Error ["), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line: " << r.Err;
  }
  holder.ExecSQL("ROLLBACK");
  EXPECT_EQ(orvtest::ReadFileBytes(FCurrent), bytes);
}
