// The commands that run plans on the weekly quotes (backtest, portfolios,
// trend-export) while a data collection replaces them: interrupted with its
// backup in place, part-way through its symbols, a first collection without
// histories yet, and a collection holding the file's lock.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TrendingBacktest.h"
#include "store/PMDatabase.h"

namespace {

namespace fs = std::filesystem;
using orvtest::Quoted;
using orvtest::TShellRun;

const std::string kRefusal =
    "A data collection is running or was interrupted: finish it first (orvandel-cli update DB, "
    "or Update in the window)";

class CollectionUnfinished : public orvtest::TTrendingBacktestTest {
 protected:
  void SetUp() override {
    TTrendingBacktestTest::SetUp();
    FPlan = Plan();
  }
  // The reading commands on ADb, each with its name.
  std::vector<std::pair<std::string, std::string>> Commands(const std::string& ADb) {
    return {{"backtest", "backtest " + Quoted(ADb) + " --plan " + FPlan},
            {"portfolios", "portfolios " + Quoted(ADb) + " --plan " + FPlan},
            {"trend-export", "trend-export " + Quoted(ADb) + " --watchlist All"}};
  }
  // A copy of the collected database, changed by AChange.
  std::string Copy(const std::string& AName,
                   const std::function<void(orv::TPMDatabase&)>& AChange) {
    const std::string path = FDir.File(AName);
    fs::copy_file(FDb, path);
    orv::TPMDatabase db(path);
    AChange(db);
    return path;
  }
  std::string FPlan;
};

TEST_F(CollectionUnfinished, ReadingCommandsRefuseWhileTheQuotesAreReplaced) {
  for (const auto& [name, args] : Commands(FDb)) {
    const TShellRun r = Run(args);
    EXPECT_EQ(r.Code, 0) << name << ": " << r.Err;
  }
  const struct {
    const char* Name;
    std::function<void(orv::TPMDatabase&)> Change;
  } states[] = {
      // As a collection leaves the file once it has backed up the quote tables.
      {"interrupted", [](orv::TPMDatabase& ADb) { ASSERT_TRUE(ADb.QuotesBackupCreate()); }},
      {"part-way",
       [](orv::TPMDatabase& ADb) {
         ASSERT_TRUE(ADb.QuotesBackupCreate());
         ADb.ExecSQL("INSERT INTO Quotes SELECT * FROM Quotes_Backup WHERE Symbol='S0';");
       }},
      // A first collection has no previous data to back up.
      {"first", [](orv::TPMDatabase& ADb) { ADb.ExecSQL("DELETE FROM CompanyHistory;"); }},
  };
  for (const auto& s : states) {
    const std::string db = Copy(std::string(s.Name) + ".db3", s.Change);
    for (const auto& [name, args] : Commands(db)) {
      const TShellRun r = Run(args);
      EXPECT_EQ(r.Code, 1) << s.Name << " " << name;
      EXPECT_EQ(r.Err, "orvandel-cli: " + name + ": " + kRefusal + "\n") << s.Name;
      EXPECT_EQ(r.Out, "") << s.Name << " " << name;
    }
  }
  // What load reads meanwhile: the previous data, from the backup.
  const TShellRun r = Run("load " + Quoted(FDir.File("part-way.db3")));
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find(" stocks=8 "), std::string::npos) << r.Out;
}

// The collection holds the file's lock when the command starts and lets it
// go a little later, as its writes do: the command waits and refuses.
TEST_F(CollectionUnfinished, ALockHeldByACollectionEndsInTheRefusal) {
  const std::string db =
      Copy("locked.db3", [](orv::TPMDatabase& ADb) { ASSERT_TRUE(ADb.QuotesBackupCreate()); });
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  TShellRun r;
  std::thread command([&] { r = Run(Commands(db)[0].second); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
  command.join();
  sqlite3_close(writer);
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "orvandel-cli: backtest: " + kRefusal + "\n");
}

}  // namespace
