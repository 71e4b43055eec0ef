// orvandel-cli update on stand-ins: a CSI installation in the configured
// layout, a local vendor folder, the constituent pages on a loopback server
// and an unreachable end-date service. Stopping and resuming, a kill in the
// price stage, a disk that fills in the price stage, and the usage errors.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/MyIniFile.h"
#include "marketdata/EnDecrypt.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/CatalogueServer.h"
#include "support/CsiHistory.h"
#include "support/Dates.h"
#include "support/DbValue.h"
#include "support/LoopbackServer.h"
#include "support/ScopedEnv.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

// Declared for posix_spawn, which then hands the child this process's environment, including the
// URL variables that the fixture sets.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using orvtest::CatalogueServer;

// Each test starts from a new database, a CSI installation filled from the csi_folder fixture, a
// vendor catalogue on disk and two constituent pages on the loopback server.
class UpdateCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The catalogue server is reached through a shared accessor, so it is reset before this test's
    // two pages are put.
    CatalogueServer().Reset();
    CatalogueServer().Put(
        "/wiki/List_of_S&P_500_companies",
        orvtest::ReadFileBytes(orvtest::FixturePath("marketdata/constituents/sp500.html")));
    CatalogueServer().Put(
        "/wiki/Dow_Jones_Industrial_Average",
        orvtest::ReadFileBytes(orvtest::FixturePath("marketdata/constituents/djia.html")));
    FDb = FDir.File("update.db3");
    ASSERT_EQ(orv::TKovoTables::Execute(FDb, false), orv::TKovoTableError::deInitialized);
    // The CSI installation the configuration names.
    const orv::TCSIDirectories dirs = orv::TCSIDirectories::Create(FDir.File("UA"));
    fs::create_directories(dirs.Archive);
    fs::create_directories(dirs.Data);
    // The update program is a shell script that succeeds at once.
    orvtest::WriteFileBytes(dirs.Update, "#!/bin/sh\nexit 0\n");
    for (const auto& e : fs::directory_iterator(orvtest::FixturePath("marketdata/csi_folder")))
      fs::copy_file(e.path(), fs::path(dirs.Data) / e.path().filename());
    // Must come before any CLI run, since the installation is found through this configuration
    // rather than an argument.
    orv::TMyIniFile::SetCSIDirectories(dirs);
    FData = dirs.Data;
    // Runs only after FData is set, because the catalogue lists the files found there.
    WriteVendor();
  }

  // The vendor's catalogue: the symbols of the data folder and enough others.
  void WriteVendor() {
    const std::string vendor = FDir.File("vendor");
    fs::create_directories(vendor);
    const auto key = orv::TCipherSettings::Current().Key;
    // Only DBSISE.dat and DBCompanies.dat are encrypted with the current cipher key; DBDates.dat
    // stays plain text.
    orvtest::WriteFileBytes(vendor + "/DBDates.dat", "sise=1\ncompanies=1\n");
    orvtest::WriteFileBytes(
        vendor + "/DBSISE.dat",
        orv::TEnDecrypt::Encrypt("S\t-1\nEnergy\t1\nI\t-2\nOil\t100\nT\t-3\nStock\t1\n", key));
    std::string companies;
    int n = 0;
    // One company line per data file stem; stems that contain '-' are skipped.
    for (const auto& e : fs::directory_iterator(FData)) {
      const std::string stem = e.path().stem().string();
      if (stem.find('-') != std::string::npos) continue;
      companies += stem + "\t1\t100\t1\t0\tName\n";
      ++n;
    }
    // Padded with Q<n> symbols up to 1001 lines: with 21 stems, Q21 .. Q1000 are added.
    for (; n < 1001; ++n) companies += "Q" + std::to_string(n) + "\t1\t100\t1\t0\tName\n";
    orvtest::WriteFileBytes(vendor + "/DBCompanies.dat", orv::TEnDecrypt::Encrypt(companies, key));
  }

  orvtest::TShellRun Cli(const std::string& AArgs) { return orvtest::RunCli(AArgs, FDir); }

  long long Query(const std::string& ASql) { return orvtest::DbValue(FDb, ASql); }

  // Starts "update DB AArgs", waits until the prices are being stored and
  // kills it outright.
  void KillInPriceStage(const std::vector<std::string>& AArgs) {
    const std::string err = FDir.File("killed.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is discarded, and standard error goes to killed.txt, which the loop below
    // reads.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {ORVANDEL_CLI, "update", FDb};
    args.insert(args.end(), AArgs.begin(), AArgs.end());
    std::vector<char*> argv;
    // std::string::data gives the non-const char* that argv needs; args must outlive the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Passing environ gives the child the ORVANDEL_URL_* overrides.
    ASSERT_EQ(posix_spawn(&pid, ORVANDEL_CLI, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The quote tables are backed up once the run loads the data it keeps as
    // a fallback; the few symbols here are collected within milliseconds, so
    // the kill follows at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           orvtest::ReadFileBytes(err).find("Loading historical backup data") == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WIFSIGNALED is false if the run exited before the kill. The next check shows that the kill
    // came after the backup step rather than at the deadline.
    EXPECT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    EXPECT_NE(orvtest::ReadFileBytes(err).find("Loading historical backup data"),
              std::string::npos);
  }

  orvtest::TTempDir FDir;
  orvtest::TRefusingPort FRefused;
  // Members are built in declaration order, so FDir and FRefused exist before the initializers
  // that call them.
  orvtest::TScopedEnv FVendorEnv{"ORVANDEL_URL_VENDOR_DATA", "file://" + FDir.File("vendor")};
  orvtest::TScopedEnv FPagesEnv{"ORVANDEL_URL_WIKIPEDIA", CatalogueServer().Url("")};
  orvtest::TScopedEnv FCsiEnv{"ORVANDEL_URL_CSI", FRefused.Url("")};
  std::string FDb;
  std::string FData;
};

TEST_F(UpdateCommand, StopsAtAStageAndTheNextCallResumesThereToTheEnd) {
  // Stops after usHistorical: 503 S&P 500 and 30 DJIA constituents come from the served pages, but
  // there are no histories or volatility yet.
  orvtest::TShellRun r = Cli("update '" + FDb + "' --stop-after usHistorical");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out.rfind("state=usHistorical companies=", 0), 0u) << r.Out;
  EXPECT_NE(r.Out.find(" sp500=503 djia=30 histories=0 volatility=0\n"), std::string::npos)
      << r.Out;
  for (const char* text :
       {"Preparing database for provider Commodity Systems Inc.", "Checking sectors and industries",
        "Updating company list", "Updating S&P500 constituents", "[x] S&P500 constituents [503]"})
    EXPECT_NE(r.Err.find(text), std::string::npos) << text << "\n" << r.Err;

  // A plain call resumes at the stored stage, skips the company list and finishes with 21
  // histories.
  r = Cli("update '" + FDb + "'");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("Resuming the collection at usHistorical (symbols on, constituents on)"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(r.Err.find("Updating company list"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("Updating S&P500 data"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("[x] Historical data [21]"), std::string::npos) << r.Err;
  EXPECT_NE(r.Out.find("state=usDone "), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find(" histories=21 "), std::string::npos) << r.Out;
  // The volatility of random picks was computed from the new weeks.
  EXPECT_EQ(r.Out.find(" volatility=0\n"), std::string::npos) << r.Out;
  EXPECT_GT(Query("SELECT COUNT(*) FROM Volatility"), 10);
  EXPECT_GT(Query("SELECT COUNT(*) FROM SP500"), 0);
  // The stored state is 0 after a finished run; the tests below see 4 while the run is held at
  // usHistorical.
  EXPECT_EQ(Query("SELECT State FROM YahooUpdate"), 0);
}

TEST_F(UpdateCommand, AKillInThePriceStageKeepsThePreviousDataAndTheResumeCompletesIt) {
  orvtest::TShellRun r = Cli("update '" + FDb + "'");
  ASSERT_EQ(r.Code, 0) << r.Err;
  const long long quotes = Query("SELECT COUNT(*) FROM Quotes");
  // SUM(USPM) scaled by 100 and cast to an integer gives a checksum that compares exactly, unlike
  // a REAL.
  const long long sum = Query("SELECT CAST(SUM(USPM) * 100 AS INTEGER) FROM Quotes");
  ASSERT_GT(quotes, 0);

  // Killed once the run has logged the backup step, so the state stays at usHistorical.
  KillInPriceStage({"--force"});
  EXPECT_EQ(Query("SELECT State FROM YahooUpdate"), 4);  // usHistorical
  // The previous weeks are whole in the backup, which readers use while it exists.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes_Backup"), quotes);
  EXPECT_EQ(Query("SELECT CAST(SUM(USPM) * 100 AS INTEGER) FROM Quotes_Backup"), sum);

  // Collecting the same input again must give the same count and checksum.
  r = Cli("update '" + FDb + "'");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("Resuming the collection at usHistorical"), std::string::npos) << r.Err;
  EXPECT_NE(r.Out.find("state=usDone "), std::string::npos);
  // The complete new data, and no backup left to mix with it.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes"), quotes);
  EXPECT_EQ(Query("SELECT CAST(SUM(USPM) * 100 AS INTEGER) FROM Quotes"), sum);
  // The backup table is dropped once the resume finishes.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM sqlite_master WHERE name='Quotes_Backup'"), 0);
}

// As the collect test does: ZBIG, stored last, needs far more room than the
// limit leaves; the other symbols need far less. The catalogue stages run
// before, without the limit, and the tables a collection empties first are
// emptied and the file compacted, so the room the prices find is the
// limit's. Before, the run ended "state=usDone" with ZBIG's history gone.
TEST_F(UpdateCommand, ADiskThatFillsInThePriceStageStopsThereAndKeepsThePreviousData) {
  // Keeps AAPL, GE and every file whose name holds '-'; then ZBIG is added with a history from
  // 1962 to 2017.
  for (const auto& e : fs::directory_iterator(FData)) {
    const std::string name = e.path().filename().string();
    if (name != "AAPL.csv" && name != "GE.csv" && name.find('-') == std::string::npos)
      fs::remove(e.path());
  }
  orvtest::WriteFileBytes(FData + "/ZBIG.csv",
                          orvtest::LongCsiHistory(orvtest::D("19620102"), orvtest::D("20171110")));
  // The catalogue is rebuilt to match the trimmed folder.
  WriteVendor();
  orvtest::TShellRun r = Cli("update '" + FDb + "'");
  ASSERT_EQ(r.Code, 0) << r.Err;
  const long long quotes = Query("SELECT COUNT(*) FROM Quotes");
  const long long histories = Query("SELECT COUNT(*) FROM CompanyHistory");
  ASSERT_GT(Query("SELECT COUNT(*) FROM Quotes WHERE Symbol='ZBIG'"), 2800);

  // Stops at usHistorical, so the next run resumes at the price stage.
  r = Cli("update '" + FDb + "' --force --stop-after usHistorical");
  ASSERT_EQ(r.Code, 0) << r.Err;
  // Query runs each statement, and its result is ignored. Emptying these tables and running VACUUM
  // compacts the file, so the limit below is measured from a small size.
  for (const char* sql : {"DELETE FROM UpdateErrors;", "DELETE FROM Volatility;", "VACUUM;"})
    Query(sql);
  ASSERT_EQ(Query("SELECT COUNT(*) FROM UpdateErrors"), 0);
  const long long room = 96 * 1024;
  // The file size limit allows the current size plus 96 KiB, far less than ZBIG needs.
  r = orvtest::RunCliWithFileLimit("update '" + FDb + "'", FDir,
                                   static_cast<long long>(fs::file_size(FDb)) + room);
  // The run fails with 1, prints no summary, names ZBIG and never reports the historical data as
  // done.
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("orvandel-cli: update: a collection stage failed: The collection stopped: "
                       "the database could not be written (storing "),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find(" ZBIG failed: "), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("[x] Historical data"), std::string::npos) << r.Err;
  EXPECT_EQ(Query("SELECT State FROM YahooUpdate"), 4);  // usHistorical
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes_Backup"), quotes);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CompanyHistory_Backup"), histories);
  // load still finds the previous stocks and records while the backups exist.
  r = Cli("load '" + FDb + "'");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find(" stocks=" + std::to_string(histories) +
                       " records=" + std::to_string(quotes) + " "),
            std::string::npos)
      << r.Out;

  // Without the limit, the resume completes and drops every _Backup table.
  r = Cli("update '" + FDb + "'");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("Resuming the collection at usHistorical"), std::string::npos) << r.Err;
  EXPECT_NE(r.Out.find("state=usDone "), std::string::npos) << r.Out;
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes"), quotes);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%_Backup'"), 0);
}

TEST_F(UpdateCommand, AnAsOfDayHoldsOnResumeAndAPlainUpdateLiftsIt) {
  const int week = orvtest::D("20170630").Week();
  // The --as-of day is stored with the stage, so the resumed run reports it and stops quotes and
  // constituents at its week.
  orvtest::TShellRun r = Cli("update '" + FDb + "' --as-of 20170630 --stop-after usHistorical");
  ASSERT_EQ(r.Code, 0) << r.Err;
  // The resumed run keeps the day it started with.
  r = Cli("update '" + FDb + "'");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("Resuming the collection at usHistorical (symbols on, constituents on, "
                       "as of 20170630)"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(Query("SELECT MAX(idWeek) FROM SP500"), week);
  EXPECT_EQ(Query("SELECT MAX(idWeek) FROM Quotes"), week);
  EXPECT_EQ(Query("SELECT Status FROM CompanyHistory WHERE Symbol='AAPL'"), 0);
  EXPECT_GT(Query("SELECT COUNT(*) FROM Volatility"), 10);
  {
    orv::TPMDatabase db(FDb);
    // DataAsOf answers the stored day while the limit holds.
    EXPECT_EQ(db.DataAsOf(), orvtest::D("20170630"));
  }

  // An update without --as-of collects AAPL through 20171110 and leaves DataAsOf invalid.
  r = Cli("update '" + FDb + "'");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Query("SELECT MAX(idWeek) FROM Quotes WHERE Symbol='AAPL'"),
            orvtest::D("20171110").Week());
  EXPECT_GT(Query("SELECT MAX(idWeek) FROM SP500"), orvtest::D("20171110").Week());
  orv::TPMDatabase db(FDb);
  EXPECT_FALSE(db.DataAsOf().IsValid());
}

TEST_F(UpdateCommand, UsageErrorsExitWithTwo) {
  // Missing or unknown arguments, an unknown stage and each bad --as-of day all exit with 2 and
  // print nothing on standard output.
  for (const char* args :
       {"", "--symbols", "DB --stop-after", "DB --stop-after usNever", "DB --bogus", "A B",
        "DB --as-of", "DB --as-of 2017-06-30", "DB --as-of 20170231", "DB --as-of 20991231"}) {
    orvtest::TShellRun r = Cli(std::string("update ") + args);
    EXPECT_EQ(r.Code, 2) << args;
    EXPECT_EQ(r.Out, "") << args;
  }
  // Each bad day, whether in the wrong form, impossible (31 February) or 20991231, gets a message
  // naming the form YYYYMMDD.
  for (const char* day : {"2017-06-30", "20170231", "20991231"}) {
    orvtest::TShellRun r = Cli(std::string("update DB --as-of ") + day);
    EXPECT_NE(r.Err.find("--as-of takes a day YYYYMMDD"), std::string::npos) << r.Err;
  }
  // A database file that does not exist is a run failure with code 1, not a usage error.
  orvtest::TShellRun r = Cli("update '" + FDir.File("missing.db3") + "'");
  EXPECT_EQ(r.Code, 1);
}

}  // namespace
