// Optimal rank weights of a trend-following plan (12 picks held 4 weeks, a
// setup period of 9 holding periods from January 1990) on the real universe:
// the equal-weight reference alone, then the whole computation on 1 and 2
// workers (best of three). Prints seconds and intervals per second.
//
// Uses the database bench_Backtest builds next to the programs; skipped when
// it is absent.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "engine/WeightingFactors.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds since AStart.
double Seconds(Clock::time_point AStart) {
  return std::chrono::duration<double>(Clock::now() - AStart).count();
}

// Days since 18 Dec 1961 as a trade date; 25 Dec 1961 gives 7.
TTradeDate Day(int y, int m, int d) {
  using namespace std::chrono;
  const sys_days day{year{y} / month{static_cast<unsigned>(m)} / static_cast<unsigned>(d)};
  const sys_days origin{year{1961} / December / 18};
  return TTradeDate(static_cast<int>((day - origin).count()));
}

// True only when both weighting tables have the same number of rows, the same row lengths and
// equal elements by !=. This checks that 1 and 2 workers give identical tables.
bool SameTable(const TOWRatios& A, const TOWRatios& B) {
  if (A.Count() != B.Count()) return false;
  for (int i = 0; i < A.Count(); ++i) {
    if (A[i]->Count() != B[i]->Count()) return false;
    for (int k = 0; k < A[i]->Count(); ++k)
      if ((*A[i])[k] != (*B[i])[k]) return false;
  }
  return true;
}

}  // namespace

int main(int, char** argv) {
  // The database is expected beside this executable and is not built here.
  const fs::path dbPath = fs::path(argv[0]).parent_path() / "bench_backtest_real.db3";
  if (!fs::exists(dbPath)) {
    std::printf("skipped: %s not found (bench_Backtest builds it from ../shared/data)\n",
                dbPath.c_str());
    return 0;
  }
  TPMDatabase db(dbPath.string());
  TQuotesManager quotes(&db);
  if (!quotes.Load()) {
    std::printf("load failed: %s\n", quotes.LoadError().c_str());
    return 1;
  }
  TSnP500 index;
  if (!index.LoadBuiltIn()) {
    std::printf("skipped: no built-in index history\n");
    return 0;
  }

  TFGameplans plan = TFGameplans::Defaults(Day(2017, 11, 10));
  // Every selection rule except the survival turns is switched off.
  for (TKovoSelectValues* r :
       {&plan.Rules.ADTL, &plan.Rules.USP, &plan.Rules.ASP, &plan.Rules.MAR, &plan.Rules.TREND})
    r->IsSelected = false;
  plan.Rules.SurvivalTurns.IsSelected = true;
  plan.Rules.SurvivalTurns.Fallers = false;
  plan.Rules.SurvivalTurns.Short = 13;
  plan.Risks.PFSize = 12;
  plan.Risks.HoldingPeriodWeeks = 4;
  plan.Risks.Trade = ttLong;
  plan.Risks.Weighting.IsSelected = true;
  plan.Risks.Weighting.Criterion = tcRiskReward;
  // Nine holding periods of 4 weeks are 36 weeks, which puts the setup period from 1 Jan 1990 to
  // the back-test start on 10 Sep 1990 (252 days).
  plan.Risks.Weighting.LearningPeriodHPs = 9;
  plan.Risks.Weighting.StartDate = Day(1990, 1, 1);
  plan.Backtest.InitialCapital = 48000;
  plan.Backtest.Start_Date = Day(1990, 9, 10);  // 36 weeks later
  plan.Backtest.End_Date = Day(2017, 11, 10);
  TWatchList all;
  const int stocks = quotes.HistoryList() ? quotes.HistoryList()->Count() : 0;
  // The watchlist holds every stock position from 0 to stocks-1.
  for (int i = 0; i < stocks; ++i) all.Add(static_cast<TMemID>(i));

  TPortfolioHandler handler(quotes, index, &db);
  // An empty string means the portfolios were built.
  const std::string error = handler.InitializePortfolios(plan, &all);
  if (!error.empty()) {
    std::printf("selection failed: %s\n", error.c_str());
    return 1;
  }
  TWeightingVerifyError verify;
  // Weighting runs only on portfolios this check accepts.
  if (!TWeightingFactors::PortfolioVerify(verify, plan, handler.Portfolios())) {
    std::printf("refused: %s\n", TWeightingFactors::Error(verify).c_str());
    return 1;
  }
  const TQuotesDayValues values(quotes);
  TBacktestInput input;
  input.Plan = plan;
  input.Portfolios = &handler.Portfolios();
  // The input keeps pointers to values, index and the handler's portfolios, so these must outlive
  // every run below.
  input.Environment = {&values, &index, TFBroker::Defaults()};
  input.FirstWeek = handler.Backtest_StartWeek();
  input.LastWeek = handler.Backtest_EndWeek();

  auto t = Clock::now();
  // The equal-weight reference is timed once, on its own.
  TEWReference reference;
  reference.Run(input);
  std::printf("stocks=%d reference_periods=%d reference_seconds=%.3f\n", stocks,
              reference.NrOfHPs(), Seconds(t));

  // Best of three runs per worker count: the machine is shared.
  TOWRatios tables[2];
  double seconds[2] = {0, 0};
  // Each worker count writes its three rounds into the same table, which ends holding the last
  // round's result.
  for (int threads = 1; threads <= 2; ++threads) {
    TOWRatios& table = tables[threads - 1];
    int intervals = 0;
    bool finished = true;
    for (int round = 0; round < 3; ++round) {
      bool done = false;
      t = Clock::now();
      // The callback stores the finished flag it is given. The time is taken once WaitAll returns,
      // and finished stays true only if every round reported done.
      TWeightingFactors factors([&](bool AFinished, const std::string&) { done = AFinished; },
                                table, input, nullptr, nullptr, threads);
      factors.WaitAll();
      const double s = Seconds(t);
      // The first round sets the time; later rounds replace it only when faster.
      if (round == 0 || s < seconds[threads - 1]) seconds[threads - 1] = s;
      intervals = factors.Intervals();
      finished = finished && done;
    }
    std::printf("threads=%d intervals=%d seconds=%.3f intervals_per_s=%.0f finished=%d\n", threads,
                intervals, seconds[threads - 1], intervals / seconds[threads - 1],
                finished ? 1 : 0);
  }
  // The speed-up is the 1-worker time over the 2-worker time. For example, 10 s against 6 s prints
  // 1.67.
  std::printf("speedup=%.2f same_table=%d\n", seconds[0] / seconds[1],
              SameTable(tables[0], tables[1]) ? 1 : 0);
  return 0;
}
