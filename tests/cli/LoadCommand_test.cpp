// orvandel-cli load DB over databases written through the store.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>

#include "engine/QuotesTestDb.h"
#include "store/KovoTables.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

namespace {

using TRun = orvtest::TShellRun;

using orvtest::RunCli;

// Creates the tables through TKovoTables::Execute; any result other than deInitialized is recorded
// as a failure, but the path is still returned, so the test goes on and fails on its own checks.
std::string NewDatabase(const orvtest::TTempDir& ADir, const std::string& AName) {
  const std::string path = ADir.File(AName);
  if (orv::TKovoTables::Execute(path, false) != orv::TKovoTableError::deInitialized)
    ADD_FAILURE() << "cannot create " << path;
  return path;
}

}  // namespace

TEST(LoadCommand, PrintsTheSummaryLine) {
  orvtest::TTempDir dir;
  // The space in the file name checks that the path reaches the command as one argument.
  const std::string path = NewDatabase(dir, "quotes db.db3");
  {
    orv::TPMDatabase db(path);
    orvtest::WriteQuotes(
        db, {orvtest::Stock("AAA", 1, {1, 2, 3}), orvtest::Stock("BBB", 2, {5, 6})}, 4);
  }
  // The single quotes keep the path with its space as one shell word.
  TRun r = RunCli("load '" + path + "'", dir);
  EXPECT_EQ(r.Code, 0) << r.Err;
  // Weeks 0..3 hold 0, 1, 2, 2 stocks: 5 records of 96 bytes and 5 row offsets.
  EXPECT_TRUE(std::regex_match(
      r.Out, std::regex("weeks=4 stocks=2 records=5 bytes=520 seconds=[0-9]+\\.[0-9]{3}\n")))
      << r.Out;
  // The progress line goes to standard error and the summary to standard output, so each stream is
  // compared whole.
  EXPECT_EQ(r.Err, "Loading historical data\n");
}

TEST(LoadCommand, FailuresEndWithTheLoadErrorOnStandardError) {
  orvtest::TTempDir dir;
  // This database has its tables but no quotes, so the load fails before it prints the progress
  // line.
  const std::string empty = NewDatabase(dir, "empty.db3");
  const std::string bad = NewDatabase(dir, "bad.db3");
  {
    orv::TPMDatabase db(bad);
    orvtest::WriteQuotes(db, {orvtest::Stock("AAA", 1, {1, 2, 3})}, 4);
    // The row with week -1 sits beside valid quotes, so the load starts and prints its progress
    // line, then stops on the integrity error that names the symbol and the week.
    db.ExecSQL("INSERT INTO Quotes (idWeek,Symbol) VALUES (-1,'AAA')");
  }
  const struct {
    std::string Args;
    std::string Err;
  } cases[] = {
      {"load '" + empty + "'",
       "orvandel-cli: load: Database integrity error. No historical data in the database.\n"},
      {"load '" + bad + "'",
       "Loading historical data\norvandel-cli: load: Database integrity error. Symbol=AAA, "
       "week=-1\n"},
      {"load '" + dir.File("missing.db3") + "'",
       "orvandel-cli: load: Database not found: '" + dir.File("missing.db3") + "'\n"},
      {"load", "orvandel-cli: load: expects one argument: DB (usage: load DB)\n"},
      {"load ''", "orvandel-cli: load: expects one argument: DB (usage: load DB)\n"},
  };
  // Every case must exit nonzero, print nothing on standard output and write exactly the expected
  // text on standard error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    TRun r = RunCli(c.Args, dir);
    EXPECT_NE(r.Code, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.Err);
  }
}
