// orvandel-cli collect and update with the "Price files" provider: the
// summary line, the files skipped with their reasons on standard error, a
// refresh that reads nothing unchanged, and the usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "store/KovoTables.h"
#include "support/DbValue.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a new database and a price folder of seven files: five readable histories and two
// that the collection refuses.
class PriceFilesCli : public ::testing::Test {
 protected:
  void SetUp() override {
    FDb = FDir.File("files.db3");
    ASSERT_EQ(orv::TKovoTables::Execute(FDb, false), orv::TKovoTableError::deInitialized);
    FData = FDir.File("prices");
    fs::create_directories(FData);
    for (const char* name : {"aapl.us.txt", "ibm.us.txt", "ge.us.txt", "spy.us.txt"})
      fs::copy_file(orvtest::FixturePath(std::string("pricefiles/bulk/") + name),
                    fs::path(FData) / name);
    // A file from the tickerper fixtures, stored under a fifth name so that it counts as a
    // separate file.
    fs::copy_file(orvtest::FixturePath("pricefiles/tickerper/aapl.us.txt"),
                  fs::path(FData) / "msft.us.txt");
    orvtest::WriteFileBytes(FData + "/bad.csv", "Date;Close\n2014-04-01;10\n");
    // A valid header but a 14-character symbol, over the limit of 10, so the file is refused.
    orvtest::WriteFileBytes(FData + "/VERYLONGSYMBOL.csv", "Date,Open,High,Low,Close,Volume\n");
  }

  orvtest::TShellRun Cli(const std::string& AArgs) { return orvtest::RunCli(AArgs, FDir); }
  // Single quotes keep the shell from splitting the temporary paths.
  std::string Collect() { return "collect '" + FDb + "' --provider files --data '" + FData + "'"; }
  long long Query(const std::string& ASql) { return orvtest::DbValue(FDb, ASql); }

  orvtest::TTempDir FDir;
  std::string FDb;
  std::string FData;
};

TEST_F(PriceFilesCli, CollectPrintsTheSummaryAndTheSkippedFiles) {
  auto r = Cli(Collect());
  ASSERT_EQ(r.Code, 0) << r.Err;
  // regex_match needs the whole output to be exactly this one line. Only quotes, seconds and
  // volatility_points are wildcards. Of the seven files, five are read and two are refused.
  EXPECT_TRUE(std::regex_match(
      r.Out, std::regex("symbols=6 ok=5 nodata=1 errors=1 quotes=[0-9]+ seconds=[0-9.]+ "
                        "volatility_points=[0-9]+ files_read=5 files_unchanged=0 "
                        "files_refused=2\n")))
      << r.Out;
  EXPECT_NE(r.Err.find("skipped VERYLONGSYMBOL.csv: the symbol 'VERYLONGSYMBOL' is longer than 10"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("skipped BAD: bad.csv: line 1: unknown layout: 'Date;Close'"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(Query("SELECT idProvider FROM Provider"), 3);
  // One history and one PriceFiles row per file read; the two refused files leave none.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CompanyHistory"), 5);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM PriceFiles"), 5);

  // Again with nothing changed: no file is read, the data stays.
  const long long quotes = Query("SELECT COUNT(*) FROM Quotes");
  // A second run over untouched files: all five count as unchanged, none is read, and the quote
  // count must stay the same.
  r = Cli(Collect());
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find(" files_read=0 files_unchanged=5 files_refused=2\n"), std::string::npos)
      << r.Out;
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes"), quotes);

  // The staged update reads the folder stored by the collection.
  fs::remove(FData + "/bad.csv");
  r = Cli("update '" + FDb + "'");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("state=usDone"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find(" histories=5 "), std::string::npos) << r.Out;
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes"), quotes);
}

// Bad provider arguments end with code 2 and name the problem on standard error.
TEST_F(PriceFilesCli, UsageErrors) {
  const std::string db = "'" + FDb + "'";
  const struct {
    std::string Args;
    const char* Err;
  } cases[] = {
      {"collect " + db + " --provider files", "--provider files needs --data DIR"},
      {"collect " + db + " --provider files --data /nonexistent/dir", "does not exist"},
  };
  for (const auto& c : cases) {
    auto r = Cli(c.Args);
    EXPECT_EQ(r.Code, 2) << c.Args;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Args << ": " << r.Err;
  }
}

}  // namespace
