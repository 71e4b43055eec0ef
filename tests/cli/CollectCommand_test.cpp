// orvandel-cli collect, quotes and symbol over the CSI fixture folder and a
// loopback Yahoo server; a collection killed or stopped midway, and one on a
// disk that fills up.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/CsiHistory.h"
#include "support/Dates.h"
#include "support/DbValue.h"
#include "support/LoopbackServer.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using TRun = orvtest::TShellRun;

// The CSI end-date service is pointed at a port that refuses: no test waits
// for the internet.
class CollectCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    FDb = FDir.File("collect.db3");
    ASSERT_EQ(orv::TKovoTables::Execute(FDb, false), orv::TKovoTableError::deInitialized);
    FData = (FDir.Path() / "csi").string();
    fs::create_directories(FData);
    for (const auto& e : fs::directory_iterator(orvtest::FixturePath("marketdata/csi_folder")))
      fs::copy_file(e.path(), fs::path(FData) / e.path().filename());
    ::setenv("ORVANDEL_URL_CSI", FRefused.Url("").c_str(), 1);
  }
  void TearDown() override { ::unsetenv("ORVANDEL_URL_CSI"); }

  TRun Cli(const std::string& AArgs) { return orvtest::RunCli(AArgs, FDir); }

  std::string Collect() { return "collect '" + FDb + "' --provider csi --data '" + FData + "'"; }

  // A value of the database, read as the next program would: a killed run's
  // journal is rolled back first, which a read-only connection cannot do.
  long long Query(const std::string& ASql) { return orvtest::DbValue(FDb, ASql); }
  std::string IntegrityCheck() {
    sqlite3* db = nullptr;
    std::string text;
    sqlite3_open_v2(FDb.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "pragma integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return text;
  }

  // ACount more symbol files, each a copy of a fixture file.
  void AddCopies(int ACount) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(orvtest::FixturePath("marketdata/csi_folder")))
      if (e.path().filename().string().find('-') == std::string::npos) files.push_back(e.path());
    for (int i = 0; i < ACount; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "Z%04d.csv", i);
      fs::copy_file(files[static_cast<size_t>(i) % files.size()], fs::path(FData) / name);
    }
  }

  // Starts a collection, waits until it is storing new weeks, then sends
  // ASignal; answers the exit status.
  int InterruptCollect(int ASignal, std::string& AErr) {
    const std::string err = FDir.File("interrupted.txt");
    const std::string out = FDir.File("interrupted_out.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {ORVANDEL_CLI, "collect", FDb,         "--provider", "csi",
                                     "--data",     FData,     "--threads", "1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, ORVANDEL_CLI, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The run has backed up the tables and started on the symbols once it
    // says how many it collects; a database reader could be starved of the
    // file's lock by the writer, the progress file cannot.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           orvtest::ReadFileBytes(err).find("Collecting data [") == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, ASignal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    AErr = orvtest::ReadFileBytes(err);
    return status;
  }

  orvtest::TTempDir FDir;
  orvtest::TRefusingPort FRefused;
  std::string FDb;
  std::string FData;
};

std::vector<std::string> Fields(const std::string& ALine) {
  std::vector<std::string> out;
  std::stringstream s(ALine);
  for (std::string f; std::getline(s, f, ',');) out.push_back(f);
  if (!ALine.empty() && ALine.back() == ',') out.push_back("");
  return out;
}

TEST_F(CollectCommand, CsiFolderRunPrintsTheSummaryAndQuotesListsTheWeeks) {
  TRun r = Cli(Collect());
  ASSERT_EQ(r.Code, 0) << r.Err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.Out, m,
                               std::regex("symbols=20 ok=20 nodata=0 errors=0 "
                                          "quotes=([0-9]+) seconds=[0-9]+\\.[0-9]{2} "
                                          "volatility_points=([0-9]+)\n")))
      << r.Out;
  EXPECT_EQ(std::stoll(m[1]), Query("SELECT COUNT(*) FROM Quotes"));
  // The volatility of random picks is stored, as the staged collection does.
  EXPECT_GT(std::stoll(m[2]), 10);
  EXPECT_EQ(std::stoll(m[2]), Query("SELECT COUNT(*) FROM Volatility"));
  EXPECT_NE(r.Err.find("Collecting data [20/20 symbols]"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("Removing backups"), std::string::npos) << r.Err;
  // Marked as collected, so the window does not start a first collection.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM YahooUpdate"), 1);
  {
    orv::TPMDatabase db(FDb);
    EXPECT_TRUE(db.Initialized());
    EXPECT_EQ(db.Updates_State(), orv::usDone);
  }

  r = Cli("quotes '" + FDb + "' AAPL");
  ASSERT_EQ(r.Code, 0) << r.Err;
  std::stringstream lines(r.Out);
  std::string header, first, line, last;
  std::getline(lines, header);
  EXPECT_EQ(
      header,
      "idWeek,Friday,WeekStatus,ADTL,USPM,ASPM,CSplitM,CDivM,USPF,ASPF,CSplitF,CDivF,Risk,MAR");
  std::getline(lines, first);
  while (std::getline(lines, line)) last = line;
  // The fixture starts on Friday 1 Jul 2016 (close 93.384) and ends on
  // Friday 10 Nov 2017 (close 174.67); Monday 6 Nov 2017 closed at 173.63.
  const auto f = Fields(first);
  const auto l = Fields(last);
  ASSERT_EQ(f.size(), 14u);
  ASSERT_EQ(l.size(), 14u);
  EXPECT_EQ(f[1], "20160701");
  EXPECT_EQ(f[8], "93.384");
  EXPECT_EQ(l[1], "20171110");
  EXPECT_EQ(l[2], "0");
  EXPECT_EQ(l[4], "173.63");
  EXPECT_EQ(l[8], "174.67");

  r = Cli("quotes '" + FDb + "' NOPE");
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "orvandel-cli: quotes: no weekly quotes for 'NOPE'\n");
}

TEST_F(CollectCommand, SymbolListIsCleanedAndUnsafeNamesRefused) {
  orvtest::WriteFileBytes(FDir.File("symbols.txt"),
                          "aapl\n\nAAPL\r\n  ibm \n../etc/passwd\nA/B\nMISSING\nVERYLONGNAME1\n");
  TRun r = Cli(Collect() + " --symbols '" + FDir.File("symbols.txt") + "' --threads 2");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(std::regex_match(
      r.Out, std::regex("symbols=3 ok=2 nodata=1 errors=1 quotes=[0-9]+ seconds=[0-9.]+ "
                        "volatility_points=[0-9]+\n")))
      << r.Out;
  for (const char* refused :
       {"symbol '../etc/passwd' refused", "symbol 'A/B' refused", "symbol 'VERYLONGNAME1' refused"})
    EXPECT_NE(r.Err.find(refused), std::string::npos) << r.Err;
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Companies"), 3);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM UpdateErrors WHERE Symbol='MISSING'"), 1);
}

TEST_F(CollectCommand, WrongUsageFailsWithOneLine) {
  const std::string db = "'" + FDb + "'";
  const struct {
    std::string Args;
    const char* Err;
  } cases[] = {
      {"collect " + db, "--provider csi|yahoo|files is required"},
      {"collect " + db + " --provider ftp", "unknown provider 'ftp'"},
      {"collect " + db + " --provider csi", "--provider csi needs --data DIR"},
      {"collect " + db + " --provider csi --data /nonexistent/dir", "does not exist"},
      {"collect " + db + " --provider yahoo", "--provider yahoo needs --symbols FILE"},
      {"collect " + db + " --provider csi --data '" + FData + "' --threads 0",
       "--threads: expected a whole number from 1 to 50, got '0'"},
      {"collect " + db + " --provider csi --data '" + FData + "' --threads 2x",
       "--threads: expected a whole number from 1 to 50, got '2x'"},
      {"collect --provider csi --data '" + FData + "'", "expects one database"},
      {"quotes " + db, "expects two arguments"},
      {"symbol " + db + " ../X", "refused"},
  };
  for (const auto& c : cases) {
    TRun r = Cli(c.Args);
    EXPECT_NE(r.Code, 0) << c.Args;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Args << ": " << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  }
  // The database was collected from nothing: a Yahoo run is refused once it is CSI.
  ASSERT_EQ(Cli(Collect()).Code, 0);
  orvtest::WriteFileBytes(FDir.File("one.txt"), "AAPL\n");
  TRun r = Cli("collect " + db + " --provider yahoo --symbols '" + FDir.File("one.txt") + "'");
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("collected from Commodity Systems"), std::string::npos) << r.Err;
}

TEST_F(CollectCommand, KilledRunKeepsTheBackupReadableAndARepeatCompletes) {
  ASSERT_EQ(Cli(Collect()).Code, 0);
  const long long quotes = Query("SELECT COUNT(*) FROM Quotes");
  ASSERT_GT(quotes, 0);
  AddCopies(1000);

  std::string err;
  const int status = InterruptCollect(SIGKILL, err);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed: " << err;
  EXPECT_EQ(IntegrityCheck(), "ok");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes_Backup"), quotes);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CompanyHistory_Backup"), 20);
  // Readers take the backup while it exists.
  TRun r = Cli("quotes '" + FDb + "' AAPL");
  EXPECT_EQ(r.Code, 0) << r.Err;

  r = Cli(Collect());
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(std::regex_match(r.Out, std::regex("symbols=1020 ok=1020 nodata=0 errors=0 .*\n")))
      << r.Out;
  EXPECT_EQ(Query("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%_Backup'"), 0);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CompanyHistory"), 1020);
  EXPECT_EQ(IntegrityCheck(), "ok");
}

TEST_F(CollectCommand, CtrlCStopsTheWorkersAndKeepsThePreviousData) {
  ASSERT_EQ(Cli(Collect()).Code, 0);
  const long long quotes = Query("SELECT COUNT(*) FROM Quotes");
  AddCopies(1000);
  std::string err;
  const auto start = std::chrono::steady_clock::now();
  const int status = InterruptCollect(SIGINT, err);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_NE(err.find("orvandel-cli: collect: interrupted"), std::string::npos) << err;
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes_Backup"), quotes);
  EXPECT_EQ(IntegrityCheck(), "ok");
}

// Three small symbols and ZBIG, stored last, with 56 years of weeks. The
// limit lets the file grow by far less than ZBIG's weeks take, and by far
// more than the small symbols and the final tables take, so the run fails
// at ZBIG and no earlier. Before, ZBIG lost every week it had, the backup was
// dropped and the run reported success.
TEST_F(CollectCommand, ADiskThatFillsStopsTheRunAndKeepsThePreviousData) {
  for (const auto& e : fs::directory_iterator(FData)) {
    const std::string name = e.path().filename().string();
    if (name != "AAPL.csv" && name != "GE.csv" && name != "IBM.csv" &&
        name.find('-') == std::string::npos)
      fs::remove(e.path());
  }
  orvtest::WriteFileBytes(FData + "/ZBIG.csv",
                          orvtest::LongCsiHistory(orvtest::D("19620102"), orvtest::D("20171110")));
  const std::string collect = Collect() + " --threads 1";
  TRun r = Cli(collect);
  ASSERT_EQ(r.Code, 0) << r.Err;
  const long long quotes = Query("SELECT COUNT(*) FROM Quotes");
  const long long zbig = Query("SELECT COUNT(*) FROM Quotes WHERE Symbol='ZBIG'");
  ASSERT_GT(zbig, 2800);

  const long long room = 160 * 1024;
  r = orvtest::RunCliWithFileLimit(collect, FDir,
                                   static_cast<long long>(fs::file_size(FDb)) + room);
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  EXPECT_EQ(r.Out, "");
  const std::string error = orvtest::Lines(r.Err).empty() ? "" : orvtest::Lines(r.Err).back();
  // A write past the limit fails with EFBIG, which SQLite reports as an I/O error.
  EXPECT_TRUE(std::regex_match(
      error,
      std::regex("orvandel-cli: collect: The collection stopped: the database could not be "
                 "written \\(storing (\\d+ symbols from \\w+ to )?ZBIG failed: (disk I/O error|"
                 "database or disk is "
                 "full)\\)\\. The data from before it stays readable; the next "
                 "collection completes it\\.")))
      << r.Err;
  // The previous data is whole in the backup, and readers take it from there.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes_Backup"), quotes);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CompanyHistory_Backup"), 4);
  EXPECT_EQ(IntegrityCheck(), "ok");
  r = Cli("quotes '" + FDb + "' ZBIG");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(static_cast<long long>(orvtest::Lines(r.Out).size()), zbig + 1);

  // With room on the disk the next run completes the collection.
  r = Cli(collect);
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes"), quotes);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%_Backup'"), 0);
}

TEST_F(CollectCommand, SymbolRunFillsTheDiagnosticTable) {
  ASSERT_EQ(Cli(Collect()).Code, 0);
  const long long weeks = Query("SELECT COUNT(*) FROM Quotes WHERE Symbol='IBM'");
  TRun r = Cli("symbol '" + FDb + "' ibm --data '" + FData + "'");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(std::regex_match(
      r.Out, std::regex("symbol=IBM weeks=" + std::to_string(weeks) + " seconds=[0-9.]+\n")))
      << r.Out;
  r = Cli("symbol '" + FDb + "' NOFILE --data '" + FData + "'");
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM ZSymbol_Quotes"), 0);
}

TEST_F(CollectCommand, YahooRunAgainstALoopbackServer) {
  orvtest::TLoopbackServer server;
  const std::string yahoo = orvtest::FixturePath("marketdata/yahoo/");
  const std::string docs[3] = {orvtest::ReadFileBytes(yahoo + "AAPL_history.csv"),
                               orvtest::ReadFileBytes(yahoo + "AAPL_div.csv"),
                               orvtest::ReadFileBytes(yahoo + "AAPL_split.csv")};
  server.Server().Get(R"(/v7/finance/download/([^/?]+))", [&](const httplib::Request& req,
                                                              httplib::Response& res) {
    const std::string symbol = req.matches[1];
    const std::string event = req.get_param_value("events");
    if (symbol == "GONE") {
      res.status = 404;
      return;
    }
    res.set_content(event == "history" ? docs[0] : event == "div" ? docs[1] : docs[2], "text/csv");
  });
  server.SetThreads(8);
  server.Start();
  orvtest::WriteFileBytes(FDir.File("yahoo.txt"), "AAPL\nMSFT\nGONE\nbrk.b\n");
  ::setenv("ORVANDEL_URL_YAHOO", server.Url("").c_str(), 1);
  TRun r = Cli("collect '" + FDb + "' --provider yahoo --symbols '" + FDir.File("yahoo.txt") +
               "' --threads 3");
  ::unsetenv("ORVANDEL_URL_YAHOO");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(std::regex_match(
      r.Out, std::regex("symbols=4 ok=3 nodata=1 errors=1 quotes=[0-9]+ seconds=[0-9.]+ "
                        "volatility_points=[0-9]+\n")))
      << r.Out;
  // Yahoo spells share classes with "-".
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CompanyHistory WHERE Symbol='BRK-B'"), 1);
  EXPECT_EQ(Query("SELECT StatusCode FROM UpdateErrors WHERE Symbol='GONE'"), 404);
}

}  // namespace
