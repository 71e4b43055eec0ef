// A trend-following plan (12 picks held 4 weeks) on the real universe of
// ../shared/data/stocks/ from 1963 to 2017: the selection, every wallet curve
// alone and all together, the worst run and the market timing (52 holding
// periods) on 1 and 2 threads. Prints seconds and weeks per second.
//
// The database is built once into the build tree (next to this program) and
// reused. Skipped when the data is absent.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/RealUniverse.h"
#include "bench/support/TrendPlan.h"
#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "engine/WalletSeries.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Wall time on the steady clock since AStart, in seconds; unaffected by changes to the system
// clock.
double Seconds(Clock::time_point AStart) {
  return std::chrono::duration<double>(Clock::now() - AStart).count();
}

// The median of kRepeat timings of AFn: single runs take milliseconds and
// the machine is shared.
constexpr int kRepeat = 15;
// The processor time of all threads over the wall time of the last Median:
// how many processors the work really had (the machine may be shared).
double gCpuPerWall = 0;
// Runs AFn kRepeat times and returns the middle of the sorted timings, index 7 of 15. It also sets
// gCpuPerWall: std::clock counts the processor time of the whole process, so two fully busy
// threads give about 2.0 and one about 1.0.
template <typename Fn>
double Median(Fn AFn) {
  std::vector<double> t;
  const std::clock_t c0 = std::clock();
  double wall = 0;
  for (int i = 0; i < kRepeat; ++i) {
    const auto t0 = Clock::now();
    AFn();
    t.push_back(Seconds(t0));
    wall += t.back();
  }
  // A zero total wall time leaves the ratio at 0 rather than dividing by zero.
  gCpuPerWall = wall > 0 ? (static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC) / wall : 0;
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // An empty path means the market data is absent; returning 0 makes the skip a success, not a
  // failure.
  const fs::path dbPath = orvbench::BacktestUniverse(argv[0]);
  if (dbPath.empty()) return 0;
  (void)argc;
  TPMDatabase db(dbPath.string());
  auto t = Clock::now();
  TQuotesManager quotes(&db);
  if (!quotes.Load()) {
    std::printf("load failed: %s\n", quotes.LoadError().c_str());
    return 1;
  }
  std::printf("load_seconds=%.2f records=%lld\n", Seconds(t),
              static_cast<long long>(quotes.RecordsLoaded()));
  TSnP500 index;
  if (!index.LoadBuiltIn()) {
    std::printf("skipped: no built-in index history\n");
    return 0;
  }

  // Worst-run analysis is switched on here so that the later CalculateRiskReward calls have it in
  // the plan copied into input.
  TFGameplans plan = orvbench::TrendFollowingPlan(orvbench::BenchDay(2017, 11, 10));
  plan.WorstRun.IsSelected = true;
  TWatchList all;
  // The watch list holds every stock id from 0 to the count minus one; with no history list it
  // stays empty.
  const int stocks = quotes.HistoryList() ? quotes.HistoryList()->Count() : 0;
  for (int i = 0; i < stocks; ++i) all.Add(static_cast<TMemID>(i));

  TPortfolioHandler handler(quotes, index, &db);
  std::string error;
  // The selection runs 15 times inside Median; only the error string of the last run is checked,
  // and any non-empty text ends the program with 1.
  const double selection = Median([&] { error = handler.InitializePortfolios(plan, &all); });
  if (!error.empty()) {
    std::printf("selection failed: %s\n", error.c_str());
    return 1;
  }
  // The week range is inclusive: start 100 and end 199 give 100 weeks.
  const int weeks = handler.Backtest_EndWeek() - handler.Backtest_StartWeek() + 1;
  std::printf("stocks=%d weeks=%d\n", stocks, weeks);
  std::printf("selection seconds=%.4f weeks_per_s=%.0f\n", selection, weeks / selection);

  const TQuotesDayValues values(quotes);
  TBacktestInput input;
  input.Plan = plan;
  input.Portfolios = &handler.Portfolios();
  input.Environment = {&values, &index, TFBroker::Defaults()};
  // The broker defaults are copied first, then the transaction costs and dividend tax are
  // overridden for this run.
  input.Environment.Broker.TransactionCosts = 4.95f;
  input.Environment.Broker.DividendTax = 15;
  input.FirstWeek = handler.Backtest_StartWeek();
  input.LastWeek = handler.Backtest_EndWeek();

  const TCurve curves[] = {tcCompFridayEW,      tcCompMondayEW,      tcCompPW,
                           tcConstMondayCashEW, tcConstMondayCashPW, tcConstFridayCashEW};
  TWalletSeries series;
  // Each curve is timed alone. The callback keeps the reward of the first entry of the result
  // list, and WaitAll makes every timing include the asynchronous calculation, not just its start.
  for (TCurve c : curves) {
    double reward = 0;
    const double s = Median([&] {
      series.CurveList().Add(TCurveParam::CreateRec(c, nullptr, nullptr));
      series.Calculate(
          [&](const TCurvelist& L) { reward = L[0].Statistics.Curve.RiskReward.Reward(); }, input,
          tmDefault);
      series.WaitAll();
    });
    std::printf("curve %2d seconds=%.4f weeks_per_s=%.0f reward=%.2f\n", static_cast<int>(c), s,
                weeks / s, reward);
  }
  // All six curves are added before a single Calculate, so this figure can be set beside the sum
  // of the single-curve timings.
  const double together = Median([&] {
    for (TCurve c : curves) series.CurveList().Add(TCurveParam::CreateRec(c, nullptr, nullptr));
    series.Calculate([](const TCurvelist&) {}, input, tmDefault);
    series.WaitAll();
  });
  std::printf("all 6 curves seconds=%.4f\n", together);

  // Indexed by thread count, 1 and 2; slot 0 is never written or read.
  double worst[3] = {0, 0, 0}, timing[3] = {0, 0, 0};
  for (int threads : {1, 2}) {
    // The thread limit set here holds for both the worst-run and the market-timing measurements of
    // this pass.
    series.SetThreadLimit(threads);
    TWorstrunData d;
    worst[threads] = Median([&] {
      series.CalculateRiskReward([&](const TWorstrunData& D, const std::string&) { d = D; }, input,
                                 tmDefault,
                                 TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr));
      series.WaitAll();
    });
    std::printf(
        "worstrun threads=%d seconds=%.4f weeks_per_s=%.0f cpu_per_wall=%.2f worst_week=%d "
        "best_week=%d\n",
        threads, worst[threads], 4.0 * weeks / worst[threads], gCpuPerWall, d[rrWorst].Week(),
        d[rrBest].Week());
    TMarketTimingList items;
    timing[threads] = Median([&] {
      items.Initialize(plan);
      series.CalculateMarketTiming([](const TMarketTimingList&, const std::string&) {}, items,
                                   input,
                                   TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr));
      series.WaitAll();
    });
    long long rebalanced = 0;
    // Each item rebalances once per holding period: for example, 2,800 weeks with HP 52 give 53
    // rebalancings by integer division.
    for (const TMarketTimingItem& it : items) rebalanced += weeks / it.HP;
    std::printf(
        "timing threads=%d items=%d seconds=%.4f rebalancings_per_s=%.0f cpu_per_wall=%.2f\n",
        threads, items.Count(), timing[threads], rebalanced / timing[threads], gCpuPerWall);
  }
  // The 1-thread time over the 2-thread time; above 1 means the second thread shortened the run.
  std::printf("speedup worstrun=%.2f timing=%.2f\n", worst[1] / worst[2], timing[1] / timing[2]);
  return 0;
}
