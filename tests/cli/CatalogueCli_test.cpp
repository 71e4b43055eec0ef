// The catalogue and constituents commands of orvandel-cli, on saved pages and
// a local vendor folder (no network).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "marketdata/EnDecrypt.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

using TRun = orvtest::TShellRun;

// AEnv is a run of "NAME=value " assignments put before the program, so the shell sets them for
// this one child only. Standard error goes to /dev/null, so Out holds standard output alone.
TRun RunCli(const std::string& AArgs, const std::string& AEnv = {}) {
  const std::string cmd = AEnv + std::string(ORVANDEL_CLI) + " " + AArgs + " 2>/dev/null";
  return orvtest::RunShell(cmd);
}

class CatalogueCliTest : public ::testing::Test {
 protected:
  orvtest::TTempDir FDir;
  // FDir is declared before FDb, so it exists by the time this initializer asks it for a file
  // name; swapping the two members would call File on an unconstructed folder.
  std::string FDb = FDir.File("cat.db3");
  void SetUp() override {
    // Every test starts from a freshly created database; a failed creation aborts the test before
    // the tool runs.
    ASSERT_EQ(TKovoTables::Execute(FDb, false), TKovoTableError::deInitialized);
  }
  std::string Page(const char* AName) {
    return orvtest::FixturePath(std::string("marketdata/constituents/") + AName);
  }
  // A new connection is opened on each call, so it sees whatever the last run of the tool
  // committed.
  std::int64_t Rows(const std::string& ATable) {
    TPMDatabase db(FDb);
    return db.TableSize(ATable);
  }
};

TEST_F(CatalogueCliTest, ConstituentsFromSavedPages) {
  TRun r = RunCli("constituents " + FDb + " --sp500 " + Page("sp500.html") + " --djia " +
                  Page("djia.html"));
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "sp500=503 djia=30\n");
  // A page without members: exit 1, the stored list unchanged.
  const std::string empty = FDir.File("empty.html");
  orvtest::WriteFileBytes(empty, "<html><body>moved</body></html>");
  // The S&P 500 page has no members while the DJIA page is valid, which makes the whole run fail
  // with exit 1.
  r = RunCli("constituents " + FDb + " --sp500 " + empty + " --djia " + Page("djia.html"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, "sp500=0 djia=30\n");
  // The 503 rows from the first run remain, so a failed page does not clear the stored list.
  EXPECT_EQ(Rows("SP500_Constituents"), 503);
  // --sp500 with no page after it is a usage error, exit 2.
  EXPECT_EQ(RunCli("constituents " + FDb + " --sp500").Code, 2);
}

TEST_F(CatalogueCliTest, CatalogueFromALocalVendorFolder) {
  const std::string vendor = FDir.File("vendor");
  std::filesystem::create_directory(vendor);
  // The files are encrypted with the same current key, so the tool can decrypt them.
  const auto key = TCipherSettings::Current().Key;
  // The dates file is written in plain text; only DBSISE.dat and DBCompanies.dat are encrypted.
  orvtest::WriteFileBytes(vendor + "/DBDates.dat", "sise=1\ncompanies=1\n");
  orvtest::WriteFileBytes(
      vendor + "/DBSISE.dat",
      TEnDecrypt::Encrypt("S\t-1\nEnergy\t1\nI\t-2\nOil\t100\nT\t-3\nStock\t1\n", key));
  std::string companies;
  // 1001 rows are accepted by the default minimum, while the next test shows three rows being
  // refused.
  for (int i = 0; i < 1001; ++i) companies += "C" + std::to_string(i) + "\t1\t100\t1\t0\tName\n";
  orvtest::WriteFileBytes(vendor + "/DBCompanies.dat", TEnDecrypt::Encrypt(companies, key));
  const std::string env = "ORVANDEL_URL_VENDOR_DATA=file://" + vendor + " ";
  // The vendor address points at a folder that does not exist, so there is no date file: exit 1
  // and nothing on standard output.
  TRun r = RunCli("catalogue " + FDb, "ORVANDEL_URL_VENDOR_DATA=file://" + FDir.File("none") + " ");
  EXPECT_EQ(r.Code, 1);  // no date file
  EXPECT_EQ(r.Out, "");
  r = RunCli("catalogue " + FDb, env);
  EXPECT_EQ(r.Code, 0);
  // No provider chosen: no index entries are added.
  EXPECT_EQ(r.Out, "sectors=1 industries=1 securities=1 companies=1001\n");
  // The built-in exchanges come with it (the editor's "Exchanges" list).
  EXPECT_GT(Rows("StockExchange"), 1);
  // A repeat with the same vendor files prints a line starting "unchanged: ".
  r = RunCli("catalogue " + FDb, env);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out.rfind("unchanged: ", 0), 0u) << r.Out;
  // --force imports the same files again and prints the full counts.
  r = RunCli("catalogue " + FDb + " --force", env);
  EXPECT_EQ(r.Out, "sectors=1 industries=1 securities=1 companies=1001\n");
}

TEST_F(CatalogueCliTest, SmallCatalogueOnlyWithItsMinimumGiven) {
  const std::string vendor = FDir.File("vendor");
  std::filesystem::create_directory(vendor);
  const auto key = TCipherSettings::Current().Key;
  orvtest::WriteFileBytes(vendor + "/DBDates.dat", "sise=1\ncompanies=1\n");
  orvtest::WriteFileBytes(
      vendor + "/DBSISE.dat",
      TEnDecrypt::Encrypt("S\t-1\nEnergy\t1\nI\t-2\nOil\t100\nT\t-3\nStock\t1\n", key));
  orvtest::WriteFileBytes(vendor + "/DBCompanies.dat",
                          TEnDecrypt::Encrypt("AA\t1\t100\t1\t0\tA\nBB\t2\t100\t1\t0\tB\n"
                                              "CC\t1\t100\t1\t0\tC\n",
                                              key));
  const std::string env = "ORVANDEL_URL_VENDOR_DATA=file://" + vendor + " ";
  // Three companies look like a cut-off download: refused, nothing stored.
  TRun r = RunCli("catalogue " + FDb, env);
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(Rows("Companies"), 0);
  // A minimum of 4 still refuses three companies, and the table stays empty.
  r = RunCli("catalogue " + FDb + " --min-companies 4", env);
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(Rows("Companies"), 0);
  // With the minimum lowered to 3 and --force given, all three companies are stored.
  r = RunCli("catalogue " + FDb + " --force --min-companies 3", env);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "sectors=1 industries=1 securities=1 companies=3\n");
  // A missing value, zero, a non-number and a negative number are each rejected as usage errors.
  for (const char* bad :
       {"--min-companies", "--min-companies 0", "--min-companies x", "--min-companies -5"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RunCli("catalogue " + FDb + " " + bad, env).Code, 2);
  }
}

}  // namespace
