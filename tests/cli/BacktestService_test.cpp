// One plan through the back-test run service (what the performance tab runs)
// and through orvandel-cli backtest: every figure of every curve line and of
// the curve-statistics line must be the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/BacktestRun.h"
#include "analysis/BenchmarkComparison.h"
#include "analysis/CustomPerformance.h"
#include "cli/TrendingBacktest.h"
#include "engine/PlanJson.h"
#include "engine/Quotes.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

using namespace orv;

namespace {

using orvtest::Lines;
using orvtest::Quoted;

class BacktestServiceTest : public orvtest::TTrendingBacktestTest {
 protected:
  // The key=value pairs of a result line after its first word.
  static std::map<std::string, std::string> Pairs(const std::string& ALine) {
    std::map<std::string, std::string> m;
    std::istringstream in(ALine);
    std::string word;
    while (in >> word) {
      if (word.rfind("name=\"", 0) == 0) {
        // The quoted long name holds blanks.
        while (word.back() != '"' && in) {
          std::string more;
          in >> more;
          word += " " + more;
        }
      }
      const std::size_t eq = word.find('=');
      if (eq != std::string::npos) m[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return m;
  }
  static std::string Fixed(double A) {
    if (!std::isfinite(A)) A = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", A);
    return buf;
  }
  static std::string Date(TTradeDate A) {
    return A.IsValid() ? A.AsYahooDateString() : std::string();
  }

  // The figures of one curve as the command prints them.
  static std::map<std::string, std::string> Figures(TCurve ACurve, const TWalletStatistics& S) {
    const TCurveStatistics& c = S.Curve;
    return {{"curve", std::to_string(static_cast<int>(ACurve))},
            {"name", "\"" + std::string(CurveLongName(ACurve)) + "\""},
            {"first", Date(S.FirstTrade)},
            {"last", Date(S.LastTrade)},
            {"final", Fixed(S.FinalCapital)},
            {"cagr", Fixed(S.CAGR)},
            {"ear", Fixed(S.EAR)},
            {"maxdd", Fixed(c.RiskReward.Risk())},
            {"mar", Fixed(c.RiskReward.MAR())},
            {"ytd", Fixed(c.YTD)},
            {"hptd", Fixed(c.HpTD)},
            {"accuracy", Fixed(c.PickingAccuracy)},
            {"turnover", Fixed(c.StockTurnover)},
            {"winratio", Fixed(c.PortfolioWinRatio)},
            {"avgsize", Fixed(c.AveragePortfolioSize)},
            {"transactions", std::to_string(S.Transactions)},
            {"bailout", c.BailOut ? "1" : "0"}};
  }

  // Runs the plan file APlan through the service with ACurves, as the command
  // sets it up; answers the results and the vev line (empty when none).
  TCurveRunResults Service(const std::string& APlanJson, const std::vector<TCurve>& ACurves,
                           std::string& AVev) {
    TPMDatabase db(FDb);
    TTradeDate start, end;
    db.QuotesHistoryPeriod(start, end, GeneralWatchlistID, false);
    TFGameplans plan = PlanFromJson(APlanJson, end).Plan;
    plan.Watchlist.id = db.WatchlistID(plan.WatchlistName);
    TQuotesManager quotes(&db);
    EXPECT_TRUE(quotes.Load()) << quotes.LoadError();
    TSnP500 index;
    index.Load(db);
    TCustomPerformance run(quotes, index, &db);
    TBacktestSettings settings;
    settings.Mode = db.SettingsUI().Calculation_Mode;
    run.SetSettings(settings);
    EXPECT_EQ(run.Run(plan), "");
    TCurveRunResults results;
    EXPECT_TRUE(run.RunCurves(ACurves, [&](const TCurveRunResults& R) { results = R; }));
    run.WalletSeries().WaitAll();
    run.CompareWithBenchmark(results);
    AVev = results.Compared ? VevLine(results.VeV) : std::string();
    return results;
  }

  void Compare(const std::string& ARisks, const std::vector<TCurve>& ACurves) {
    const std::string file = Plan(ARisks);
    const orvtest::TShellRun r = Run("backtest " + Quoted(FDb) + " --plan " + file);
    ASSERT_EQ(r.Code, 0) << r.Err;
    std::vector<std::string> curveLines;
    std::string vevLine;
    for (const std::string& line : Lines(r.Out)) {
      if (line.rfind("curve=", 0) == 0) curveLines.push_back(line);
      if (line.rfind("vev ", 0) == 0) vevLine = line;
    }
    std::string vev;
    const TCurveRunResults results =
        Service(orvtest::ReadFileBytes(file.substr(1, file.size() - 2)), ACurves, vev);
    ASSERT_EQ(results.Curves.size(), ACurves.size());
    ASSERT_EQ(curveLines.size(), ACurves.size()) << r.Out;
    for (std::size_t i = 0; i < ACurves.size(); ++i) {
      SCOPED_TRACE(curveLines[i]);
      EXPECT_TRUE(results.Curves[i].Valid());
      EXPECT_EQ(results.Curves[i].Curve, ACurves[i]);
      EXPECT_EQ(Pairs(curveLines[i]), Figures(ACurves[i], results.Curves[i].Statistics));
    }
    ASSERT_NE(vev, "");
    EXPECT_EQ(vev.rfind("vev valid=1 ", 0), 0u) << vev;
    EXPECT_EQ(vevLine, vev);
  }
};

TEST_F(BacktestServiceTest, EqualWeightingSameFiguresAsTheCommand) {
  Compare(R"("PFSize":4,"HoldingPeriodWeeks":1)",
          {tcCompFridayEW, tcCompMondayEW, tcCompPW, tcConstMondayCashEW, tcConstMondayCashPW,
           tcConstFridayCashEW});
}

// With optimal weighting the command now prints the comparison of the
// optimally weighted curve with the benchmark, as the window shows it.
TEST_F(BacktestServiceTest, OptimalWeightingSameFiguresAndTheComparison) {
  Compare(
      R"("PFSize":4,"HoldingPeriodWeeks":1,"Weighting":{"IsSelected":true,"Criterion":"tcReward",)"
      R"("LearningPeriodHPs":1,"StartDate":")" +
          TTradeDate::Date(kFirst + 2, 1).AsYahooDateString() + "\"}",
      {tcCompFridayEW, tcCompMondayEW, tcCompPW, tcConstMondayCashEW, tcConstMondayCashPW,
       tcConstFridayCashEW, tcConstMondayCashOW});
}

}  // namespace
