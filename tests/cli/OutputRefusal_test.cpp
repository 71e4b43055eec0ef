// No output option of orvandel-cli writes over the database it works on, its
// journal files or its backups.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/TrendingBacktest.h"

namespace fs = std::filesystem;
using orvtest::Quoted;

// Takes FDb, FDir, Run and Plan from TTrendingBacktestTest unchanged.
class OutputRefusalCli : public orvtest::TTrendingBacktestTest {};

TEST_F(OutputRefusalCli, EveryOutputOptionRefusesTheDatabaseItsJournalsAndItsBackups) {
  // The backup first puts a numbered copy under ORVbackup, and the cases below then check that
  // this copy and that folder are protected as well.
  ASSERT_EQ(Run("backup " + Quoted(FDb)).Code, 0);
  const std::string backup = FDir.File("ORVbackup/quotes.db3.001");
  ASSERT_TRUE(fs::exists(backup));
  fs::create_directories(FDir.File("exports"));
  // The link under exports names the database by another path, so the refusal must follow links
  // and not compare spelled paths only; "exports/../quotes.db3" does the same through a parent
  // folder.
  fs::create_symlink(FDb, FDir.File("exports/link.csv"));
  const std::string db = Quoted(FDb);
  const std::string plan = Plan();
  const std::string backtest = "backtest " + db + " --plan " + plan;
  const std::string trend = "trend-export " + db + " --watchlist All";
  struct {
    std::string Args;
    std::string Refused;  // the path the message names
  } cases[] = {
      {trend + " --out " + db, FDb},
      {trend + " --out " + Quoted(FDb + "-journal"), FDb + "-journal"},
      {trend + " --out " + Quoted(FDir.File("exports/link.csv")), FDir.File("exports/link.csv")},
      {trend + " --out " + Quoted(FDir.File("exports/../quotes.db3")),
       FDir.File("exports/../quotes.db3")},
      {backtest + " --latest-portfolio --out " + db, FDb},
      {backtest + " --latest-portfolio --weighting price --out " + db, FDb},
      {backtest + " --market-timing --timing-out " + db, FDb},
      {backtest + " --return-distribution --distribution-csv " + Quoted(FDb + "-wal"),
       FDb + "-wal"},
      {backtest + " --portfolio-history " + db, FDb},
      {backtest + " --portfolio-history " + Quoted(FDir.File("ORVbackup/history.csv")),
       FDir.File("ORVbackup/history.csv")},
      {backtest + " --compare-curve 5 --compare-csv " + Quoted(backup), backup},
      {backtest + " --ratios " + db, FDb},
      {backtest + " --out " + Quoted(FDir.File("ORVbackup")), FDir.File("ORVbackup/curve0.csv")},
  };
  // Both files are read once, before the loop, and compared after each case, so a case that
  // changes even one byte fails at that case.
  const std::string before = orvtest::ReadFileBytes(FDb);
  const std::string backupBefore = orvtest::ReadFileBytes(backup);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    const orvtest::TShellRun r = Run(c.Args);
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Out.empty()) << r.Out;
    EXPECT_TRUE(r.Err.ends_with(": Refusing to write over the database: " + c.Refused + "\n"))
        << r.Err;
    EXPECT_EQ(orvtest::ReadFileBytes(FDb), before);
    EXPECT_EQ(orvtest::ReadFileBytes(backup), backupBefore);
  }
  // A refused output must not be created either: neither a history file in the backup folder nor a
  // WAL file beside the database.
  EXPECT_FALSE(fs::exists(FDir.File("ORVbackup/history.csv")));
  EXPECT_FALSE(fs::exists(FDb + "-wal"));

  // A path of its own is written as before.
  const orvtest::TShellRun ok = Run(trend + " --out " + Quoted(FDir.File("exports/trend.txt")));
  // The same export to a path of its own succeeds, which shows the refusals above come from the
  // path check and not from a command that fails anyway.
  EXPECT_EQ(ok.Code, 0) << ok.Err;
  EXPECT_TRUE(fs::exists(FDir.File("exports/trend.txt")));
}
