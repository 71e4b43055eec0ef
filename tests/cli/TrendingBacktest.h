// The database the back-test command tests run on: eight stocks with their
// own trends over weeks 100 .. 139 and the watch list "All" holding them,
// plus plan files on that list.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/TradeDate.h"
#include "engine/TrendingStocks.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

namespace orvtest {

class TTrendingBacktestTest : public ::testing::Test {
 public:
  static constexpr int kFirst = 100, kWeeks = 40;

 protected:
  TTempDir FDir;
  std::string FDb = FDir.File("quotes.db3");
  int FPlans = 0;

  void SetUp() override {
    ASSERT_EQ(orv::TKovoTables::Execute(FDb, false), orv::TKovoTableError::deInitialized);
    {
      orv::TPMDatabase db(FDb);
      WriteTrendingStocks(db, kFirst, kWeeks);
    }
    const TShellRun r = Run("watchlist " + Quoted(FDb) + " import All " +
                            Write("all.txt", "S0\nS1\nS2\nS3\nS4\nS5\nS6\nS7\n"));
    ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
  }

  // Writes a file into the test folder; answers its quoted path.
  std::string Write(const std::string& AName, const std::string& AText) {
    const std::string path = FDir.File(AName);
    WriteFileBytes(path, AText);
    return Quoted(path);
  }

  TShellRun Run(const std::string& AArgs) { return RunCli(AArgs, FDir); }

  // Trend-following on the watch list "All" from week 103 to the last week,
  // by default 4 picks held 4 weeks; AExtra adds members to the plan object.
  // Each plan gets its own file, so a table of cases can write them all first.
  std::string Plan(const std::string& ARisks = R"("PFSize":4,"HoldingPeriodWeeks":4)",
                   const std::string& AExtra = "") {
    return Write("plan" + std::to_string(++FPlans) + ".json",
                 R"({"Name":"p","WatchlistName":"All",
        "Rules":{"ADTL":{"IsSelected":false},"USP":{"IsSelected":false},"ASP":{"IsSelected":false},
                 "MAR":{"IsSelected":false},"TREND":{"IsSelected":false},
                 "SurvivalTurns":{"IsSelected":true,"Fallers":false,"Short":2}},
        "Risks":{)" + ARisks +
                     R"(},
        "Backtest":{"InitialCapital":40000,"Start_Date":")" +
                     orv::TTradeDate::Date(kFirst + 3, 1).AsYahooDateString() +
                     R"(","End_Date":")" +
                     orv::TTradeDate::Date(kFirst + kWeeks - 1, 5).AsYahooDateString() + "\"}" +
                     AExtra + "}");
  }
};

}  // namespace orvtest
