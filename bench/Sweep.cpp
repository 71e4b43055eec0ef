// A sweep on the real universe of ../shared/data/stocks/ from 1963 to 2017:
// a 4 x 4 x 4 grid of holding period, sizing and ranking time of the
// trend-following plan of bench/Backtest.cpp on curves 0 and 5, with 1 and 2
// threads. Prints variants per second and minute, the speed-up and the peak
// memory each worker adds.
//
// The database is the one bench_Backtest builds (next to this program), built
// here when absent. Skipped when the data is absent.
#include "analysis/Sweep.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/RealUniverse.h"
#include "bench/support/TrendPlan.h"
#include "engine/Quotes.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point AStart) {
  return std::chrono::duration<double>(Clock::now() - AStart).count();
}

// The process's peak resident memory in MiB (VmHWM).
double PeakMiB() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  const fs::path dbPath = orvbench::BacktestUniverse(argv[0]);
  if (dbPath.empty()) return 0;
  TPMDatabase db(dbPath.string());
  auto t = Clock::now();
  TQuotesManager quotes(&db);
  if (!quotes.Load()) {
    std::printf("load failed: %s\n", quotes.LoadError().c_str());
    return 1;
  }
  std::printf("load_seconds=%.2f records=%lld peak_mib=%.0f\n", SecondsSince(t),
              static_cast<long long>(quotes.RecordsLoaded()), PeakMiB());
  TSnP500 index;
  if (!index.LoadBuiltIn()) {
    std::printf("skipped: no built-in index history\n");
    return 0;
  }

  const TTradeDate end = orvbench::BenchDay(2017, 11, 10);
  TSweepSettings s;
  TFGameplans& plan = s.Plan;
  plan = orvbench::TrendFollowingPlan(end);
  plan.Watchlist.GWLSelected = true;
  s.HistoryEnd = end;
  s.Broker.TransactionCosts = 4.95f;
  s.Broker.DividendTax = 15;
  const int stocks = quotes.HistoryList() ? quotes.HistoryList()->Count() : 0;
  for (int i = 0; i < stocks; ++i) s.Watchlist.push_back(static_cast<std::int16_t>(i));
  s.Curves = {tcCompFridayEW, tcConstMondayCashEW};

  const TSweepGrid grid{{{"Risks.HoldingPeriodWeeks", {"1", "4", "8", "13"}},
                         {"Risks.PFSize", {"5", "10", "15", "20"}},
                         {"Rules.SurvivalTurns.Short", {"4", "8", "13", "26"}}}};
  std::printf("stocks=%d variants=%lld curves=0,5\n", stocks, static_cast<long long>(grid.Count()));

  TSweep sweep(quotes, index);
  double rate[3] = {0, 0, 0};
  double peak[3] = {PeakMiB(), 0, 0};
  for (int threads : {1, 2}) {
    s.Threads = threads;
    const std::clock_t c0 = std::clock();
    const auto t0 = Clock::now();
    const std::vector<TSweepResult> results = sweep.Run(s, grid);
    const double seconds = SecondsSince(t0);
    const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    int valid = 0;
    for (const TSweepResult& r : results) valid += r.Valid ? 1 : 0;
    rate[threads] = static_cast<double>(results.size()) / seconds;
    peak[threads] = PeakMiB();
    std::printf(
        "threads=%d variants=%zu valid=%d seconds=%.2f variants_per_s=%.2f "
        "variants_per_min=%.0f cpu_per_wall=%.2f peak_mib=%.1f\n",
        threads, results.size(), valid, seconds, rate[threads], rate[threads] * 60, cpu / seconds,
        peak[threads]);
  }
  std::printf("speedup=%.2f worker_mib_first=%.1f worker_mib_second=%.1f\n", rate[2] / rate[1],
              peak[1] - peak[0], peak[2] - peak[1]);
  return 0;
}
