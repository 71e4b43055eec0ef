// The demo database that `make run` opens, built by scripts/demo-db through
// orvandel-cli demo (the window's "Open the demo database" runs the same
// build) from the repository's own files (demo/, samples/, the saved
// constituent pages): every part a new user meets in the first minute is
// there and works.
#include "engine/DemoDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/Tutorials.h"
#include "store/CompanyHistory.h"
#include "store/PMDatabase.h"
#include "support/Dates.h"
#include "support/DbValue.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

std::string RepoPath() {
  return fs::canonical(fs::path(orvtest::FixturePath("")) / ".." / "..").string();
}

class DemoDatabaseTest : public ::testing::Test {
 protected:
  orvtest::TTempDir FDir;
  std::string FBuild = FDir.File("build");
  std::string FHome = FBuild + "/demo-home";
  std::string FDb = FHome + "/data/Pemberholt/Orvandel.db3";

  // scripts/demo-db on a build folder whose only program is this build's
  // orvandel-cli.
  orvtest::TShellRun BuildDemo() {
    fs::create_directories(FBuild + "/cli");
    fs::create_symlink(fs::absolute(ORVANDEL_CLI), FBuild + "/cli/orvandel-cli");
    return orvtest::RunShell(orvtest::Quoted(RepoPath() + "/scripts/demo-db") + " " +
                             orvtest::Quoted(FBuild) + " 2>" +
                             orvtest::Quoted(FDir.File("build.log")));
  }

  orvtest::TShellRun Cli(const std::string& AArgs) {
    return orvtest::RunShell("ORVANDEL_HOME=" + orvtest::Quoted(FHome) + " " + ORVANDEL_CLI + " " +
                             AArgs + " 2>>" + orvtest::Quoted(FDir.File("cli.log")));
  }

  // name -> size of the CSV "id,name,size" or "id,name,date" rows.
  std::map<std::string, std::string> Listed(const std::string& AWhat) {
    std::map<std::string, std::string> out;
    const auto lines = orvtest::Lines(Cli(AWhat + " " + orvtest::Quoted(FDb) + " list").Out);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const auto a = lines[i].find(','), b = lines[i].rfind(',');
      if (a != std::string::npos && b > a)
        out[lines[i].substr(a + 1, b - a - 1)] = lines[i].substr(b + 1);
    }
    return out;
  }

  std::string ExportPlan(const std::string& APlan) {
    const std::string file = FDir.File("plan.json");
    orvtest::WriteFileBytes(
        file, Cli("plan " + orvtest::Quoted(FDb) + " export " + orvtest::Quoted(APlan)).Out);
    return file;
  }

  // The stored plan's picks over all weeks of its back test; -1 when it does not run.
  int Picks(const std::string& APlan) {
    const std::string file = ExportPlan(APlan);
    const orvtest::TShellRun r =
        Cli("portfolios " + orvtest::Quoted(FDb) + " --plan " + orvtest::Quoted(file));
    if (r.Code != 0) return -1;
    int picks = 0;
    const auto lines = orvtest::Lines(r.Out);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      // idWeek,Friday,CountBeforePick,Rank,Symbol,NextRank: a pick has a symbol.
      std::vector<std::string> f;
      std::size_t start = 0;
      for (std::size_t c; (c = lines[i].find(',', start)) != std::string::npos; start = c + 1)
        f.push_back(lines[i].substr(start, c - start));
      f.push_back(lines[i].substr(start));
      if (f.size() == 6 && !f[4].empty()) ++picks;
    }
    return picks;
  }
};

TEST_F(DemoDatabaseTest, EveryPartOfTheDemoIsThereAndRuns) {
  const orvtest::TShellRun built = BuildDemo();
  ASSERT_EQ(built.Code, 0) << orvtest::ReadFileBytes(FDir.File("build.log"));
  EXPECT_EQ(built.Out, FHome + "\n");
  ASSERT_TRUE(fs::is_regular_file(FDb));
  EXPECT_TRUE(fs::is_regular_file(FDb + ".notice"));

  // Collected as of the price files' last day, as a finished collection.
  {
    orv::TPMDatabase db(FDb);
    EXPECT_EQ(db.DataAsOf(), orvtest::D(orv::DemoAsOf));
    EXPECT_EQ(db.Provider(), orv::prCSI);
    EXPECT_EQ(db.Updates_State(), orv::usDone);
  }
  // Nothing of the build is left beside the database.
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(fs::path(FDb).parent_path()))
    beside.push_back(e.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"Orvandel.db3", "Orvandel.db3.notice"}));

  // The stocks are active at the data's own end (it is collected as of that day).
  EXPECT_EQ(orvtest::DbValue(FDb, "SELECT COUNT(*) FROM CompanyHistory"), 100);
  EXPECT_GE(orvtest::DbValue(FDb, "SELECT COUNT(*) FROM CompanyHistory WHERE Status = " +
                                      std::to_string(orv::ysOK)),
            95);

  // The catalogue offers real choices for the watch-list editor and the screener.
  EXPECT_GT(orvtest::DbValue(FDb, "SELECT COUNT(*) FROM Sectors WHERE idSector > 0"), 5);
  EXPECT_GT(orvtest::DbValue(
                FDb, "SELECT COUNT(DISTINCT idIndustry) FROM Companies WHERE idIndustry > 0"),
            20);
  EXPECT_GT(
      orvtest::DbValue(FDb, "SELECT COUNT(DISTINCT Exchange) FROM Companies WHERE Exchange > 0"),
      1);
  EXPECT_GT(orvtest::DbValue(FDb, "SELECT COUNT(*) FROM StockExchange"), 1);
  EXPECT_GE(orvtest::DbValue(FDb,
                             "SELECT COUNT(*) FROM Companies WHERE idSector > 0 AND Symbol IN "
                             "(SELECT Symbol FROM CompanyHistory)"),
            95);

  // Both constituent lists, from the saved pages.
  EXPECT_EQ(orvtest::DbValue(FDb, "SELECT COUNT(*) FROM SP500_Constituents"), 503);
  EXPECT_EQ(orvtest::DbValue(FDb, "SELECT COUNT(*) FROM DJIA_Constituents"), 30);

  // The volatility of random picks for the data tab's chart.
  EXPECT_GT(orvtest::DbValue(FDb, "SELECT COUNT(*) FROM Volatility"), 0);

  // The window's "Load" finds the same sources the script used.
  const std::string ini = orvtest::ReadFileBytes(FHome + "/config/Pemberholt/Orvandel.ini");
  EXPECT_NE(ini.find("Samples=" + RepoPath() + "/samples"), std::string::npos) << ini;
  EXPECT_TRUE(fs::is_regular_file(FHome + "/home/UA/Data/" + orv::TTutorials::EtfFileName));

  // Six tutorial plans, their watch lists not empty, and each picks stocks;
  // the demo's own plan on its own watch list too.
  const auto plans = Listed("plan");
  const auto lists = Listed("watchlist");
  EXPECT_EQ(plans.count(orv::DemoWatchlistName), 1u);
  ASSERT_EQ(lists.count(orv::DemoWatchlistName), 1u);
  EXPECT_EQ(lists.at(orv::DemoWatchlistName), "100");
  EXPECT_GT(Picks(orv::DemoWatchlistName), 0);
  for (int t = 0; t < orv::TutorialCount; ++t) {
    const auto tutorial = static_cast<orv::TTutorial>(t);
    const std::string plan = orv::TTutorials::GameplanName(tutorial);
    SCOPED_TRACE(plan);
    EXPECT_EQ(plans.count(plan), 1u);
    const std::string list = orv::TTutorials::WatchlistName(tutorial);
    if (!list.empty()) {
      ASSERT_EQ(lists.count(list), 1u) << list;
      EXPECT_GT(std::stoi(lists.at(list)), 0) << list;
    }
    EXPECT_GT(Picks(plan), 0);
    const orvtest::TShellRun run = Cli("backtest " + orvtest::Quoted(FDb) + " --plan " +
                                       orvtest::Quoted(ExportPlan(plan)) + " --curves 0");
    EXPECT_EQ(run.Code, 0) << orvtest::ReadFileBytes(FDir.File("cli.log"));
  }

  // The demo plan back-tests.
  const orvtest::TShellRun demo =
      Cli("backtest " + orvtest::Quoted(FDb) + " --plan " +
          orvtest::Quoted(RepoPath() + "/demo/demo-plan.json") + " --curves 0");
  EXPECT_EQ(demo.Code, 0) << orvtest::ReadFileBytes(FDir.File("cli.log"));
  EXPECT_NE(demo.Out.find("curve=0 "), std::string::npos) << demo.Out;
}

// Never over a file that is there: the user's database keeps every byte.
TEST_F(DemoDatabaseTest, DemoRefusesAnExistingFileAndWrongUsage) {
  const std::string file = FDir.File("Orvandel.db3");
  orvtest::WriteFileBytes(file, "the user's own data");
  const orvtest::TShellRun over = Cli("demo " + orvtest::Quoted(file));
  EXPECT_EQ(over.Code, 1);
  EXPECT_EQ(over.Out, "");
  EXPECT_NE(orvtest::ReadFileBytes(FDir.File("cli.log")).find("exists already"), std::string::npos);
  EXPECT_EQ(orvtest::ReadFileBytes(file), "the user's own data");
  EXPECT_EQ(Cli("demo").Code, 2);
  EXPECT_EQ(Cli("demo " + orvtest::Quoted(file) + " --force").Code, 2);
}

}  // namespace
