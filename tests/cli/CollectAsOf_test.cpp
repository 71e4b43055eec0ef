// orvandel-cli collect --as-of: a collection as if on a past day. A small CSI
// folder: AAPL to 10 Nov 2017, CUT (AAPL's prices up to 1 Jun 2017 only) and
// DIVI (AAPL's prices with a dividend paid after the as-of day).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/Dates.h"
#include "support/DbValue.h"
#include "support/LoopbackServer.h"
#include "support/ScopedEnv.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using orvtest::D;

class CollectAsOf : public ::testing::Test {
 protected:
  void SetUp() override {
    FDb = FDir.File("asof.db3");
    ASSERT_EQ(orv::TKovoTables::Execute(FDb, false), orv::TKovoTableError::deInitialized);
    FData = FDir.File("csi");
    fs::create_directories(FData);
    const fs::path fixture = orvtest::FixturePath("marketdata/csi_folder");
    for (const char* name : {"AAPL.csv", "SPX-I.csv", "@DJIA-I.csv"})
      fs::copy_file(fixture / name, fs::path(FData) / name);
    std::ifstream in(fixture / "AAPL.csv");
    std::string cut, divi;
    for (std::string line; std::getline(in, line);) {
      if (line.compare(0, 8, "20170601") <= 0) cut += line + "\n";
      // "date,close,volume,dividend,split": a large dividend after the as-of day.
      if (line.compare(0, 9, "20170801,") == 0) line = line.substr(0, line.size() - 1) + "10,";
      divi += line + "\n";
    }
    ASSERT_NE(divi.find(",10,\n"), std::string::npos);
    orvtest::WriteFileBytes(FData + "/CUT.csv", cut);
    orvtest::WriteFileBytes(FData + "/DIVI.csv", divi);
  }

  orvtest::TShellRun Cli(const std::string& AArgs) { return orvtest::RunCli(AArgs, FDir); }
  std::string Collect() { return "collect '" + FDb + "' --provider csi --data '" + FData + "'"; }

  long long Query(const std::string& ASql) { return orvtest::DbValue(FDb, ASql); }
  long long Status(const std::string& ASymbol) {
    return Query("SELECT Status FROM CompanyHistory WHERE Symbol='" + ASymbol + "'");
  }
  // The weekly quotes as `quotes` prints them, without the symbol.
  std::string Quotes(const std::string& ASymbol) {
    orvtest::TShellRun r = Cli("quotes '" + FDb + "' " + ASymbol);
    EXPECT_EQ(r.Code, 0) << r.Err;
    return r.Out;
  }
  orv::TTradeDate StoredAsOf() {
    orv::TPMDatabase db(FDb);
    return db.DataAsOf();
  }

  orvtest::TTempDir FDir;
  orvtest::TRefusingPort FRefused;
  orvtest::TScopedEnv FCsiEnv{"ORVANDEL_URL_CSI", FRefused.Url("")};
  std::string FDb;
  std::string FData;
};

TEST_F(CollectAsOf, LeavesOutLaterDaysJudgesActivityAtTheDayAndAPlainCollectLiftsIt) {
  // A Friday, and a Wednesday whose week then ends open after it.
  const struct {
    const char* AsOf;
    int LastWeekDays;  // TradingDays bits of the index series' last week
  } cases[] = {{"20170630", 0x1F}, {"20170628", 0x07}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.AsOf);
    const int week = D(c.AsOf).Week();
    orvtest::TShellRun r = Cli(Collect() + " --as-of " + c.AsOf);
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(std::regex_match(r.Out, std::regex("symbols=3 ok=3 nodata=0 errors=0 quotes=[0-9]+ "
                                                   "seconds=[0-9.]+ volatility_points=[0-9]+\n")))
        << r.Out;
    EXPECT_EQ(StoredAsOf(), D(c.AsOf));
    // The index series and the quotes end on the as-of day's week.
    EXPECT_EQ(Query("SELECT MAX(idWeek) FROM SP500"), week);
    EXPECT_EQ(Query("SELECT TradingDays FROM SP500 WHERE idWeek=" + std::to_string(week)),
              c.LastWeekDays);
    EXPECT_EQ(Query("SELECT MAX(idWeek) FROM Quotes"), week);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes WHERE idWeek>" + std::to_string(week)), 0);
    // Active against that end: only CUT stopped trading before it.
    EXPECT_EQ(Status("AAPL"), 0);
    EXPECT_EQ(Status("DIVI"), 0);
    EXPECT_EQ(Status("CUT"), 1);
    // The dividend paid after the day does not adjust the weeks before it.
    EXPECT_EQ(Quotes("DIVI"), Quotes("AAPL"));
  }

  // A collection without --as-of takes everything again.
  orvtest::TShellRun r = Cli(Collect());
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_FALSE(StoredAsOf().IsValid());
  EXPECT_EQ(Query("SELECT MAX(idWeek) FROM Quotes"), D("20171110").Week());
  EXPECT_GT(Query("SELECT MAX(idWeek) FROM SP500"), D("20171110").Week());
  EXPECT_NE(Quotes("DIVI"), Quotes("AAPL"));
}

TEST_F(CollectAsOf, BadDaysAreUsageErrors) {
  for (const char* value : {"2017-06-30", "20170631", "2017063", "201706300", "19611231",
                            "20991231", "x0170630", "''"}) {
    orvtest::TShellRun r = Cli(Collect() + " --as-of " + value);
    EXPECT_EQ(r.Code, 2) << value;
    EXPECT_NE(r.Err.find(std::string(value) == "''" ? "--as-of needs a value"
                                                    : "--as-of takes a day YYYYMMDD"),
              std::string::npos)
        << value << ": " << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(r.Out, "") << value;
  }
  orvtest::TShellRun r = Cli(Collect() + " --as-of");
  EXPECT_EQ(r.Code, 2) << r.Err;
  EXPECT_NE(r.Err.find("--as-of needs a value"), std::string::npos) << r.Err;
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Quotes"), 0);
}

}  // namespace
