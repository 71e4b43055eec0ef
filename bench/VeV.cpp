// The curve statistics on the built-in index history (18 Dec 1961 .. 31 Dec
// 2021): the DJIA's benchmark investment compared with the S&P 500's, per
// decade and over the whole history, for holding periods of 1 and 4 weeks,
// and the time of one comparison over all 3,133 weeks. Needs no data files.
//
// Usage: bench_VeV [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/BenchmarkComparison.h"
#include "marketdata/SnP500.h"

using namespace orv;

namespace {

// Builds the text "<year>0101" (1972 gives "19720101") and returns the Week() of that date, which
// serves as a decade's first week.
int WeekOfYear(int AYear) {
  TTradeDate d;
  TTradeDate::YahooToDate(d, std::to_string(AYear) + "0101");
  return d.Week();
}

// Benchmark selects the series: 1 is the curve (DJIA) and 0 the benchmark (S&P 500), as the
// heading printed in main states. HP is the holding period in weeks, and 100,000 is the sum
// renewed every HP weeks.
TBenchmarkInvestment Investment(int ABenchmark, int ALastWeek, int AHP) {
  TBenchmarkInvestment b;
  b.Benchmark = ABenchmark;
  b.LastWeek = ALastWeek;
  b.HP = AHP;
  b.Investment = 100000;
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  TSnP500 index;
  if (!index.LoadBuiltIn()) {
    std::fprintf(stderr, "the built-in index history is missing\n");
    return 1;
  }
  // The index of the last week, which ends the 2010s and the whole-history run.
  const int last = index.Count() - 1;
  std::printf("DJIA (curve) against the S&P 500 (benchmark), 100,000 renewed every H weeks\n");
  std::printf("%-11s %3s %5s %8s %8s %6s %6s %4s %4s %8s %8s\n", "from", "H", "M0", "sharpe",
              "sh_bench", "vev", "vev_b", "risk", "r_b", "alpha", "beta");
  // Visits 1962, 1972 … 2012 as decades. 2022 is no decade but the marker for the whole history,
  // which starts at week 1. The 2010s also end at the last week, because the history stops in 2021
  // and WeekOfYear(2022) has nothing to end on.
  for (int year = 1962; year <= 2022; year += 10) {
    const bool whole = year == 2022;
    const int first = whole ? 1 : WeekOfYear(year);
    const int end = whole || year == 2012 ? last : WeekOfYear(year + 10) - 1;
    for (int hp : {1, 4}) {
      TDateSeries cash, stock, bcash, bstock;
      // Only the curve's cash series from this call is used: it is passed to CompareWithBenchmark,
      // which builds the benchmark's series itself.
      BenchmarkInvestment(index, Investment(1, end, hp), first, cash, stock);
      TVeV vev;
      TVevData data;
      CompareWithBenchmark(data, vev, TValueSeries(cash), first, Investment(0, end, hp), index,
                           0.0266f, bcash, bstock);
      std::printf("%-11s %3d %5d %8.3f %8.3f %6.3f %6.3f %4d %4d %8.4f %8.4f\n",
                  whole ? "1962-2021" : (std::to_string(year) + "s").c_str(), hp,
                  vev.BenchmarkParam().M0, data.SharpeRatioCurve, data.SharpeRatioBenchmark,
                  data.VeVCurve, data.VeVBenchmark, data.RiskIndicatorCurve,
                  data.RiskIndicatorBenchmark, data.alpha, data.beta);
    }
  }
  // For the timing, the curve over the whole history with a 1-week period is built once, outside
  // the loop. Only the comparison is timed.
  TDateSeries cash, stock, bcash, bstock;
  BenchmarkInvestment(index, Investment(1, last, 1), 1, cash, stock);
  TVeV vev;
  TVevData data;
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    CompareWithBenchmark(data, vev, TValueSeries(cash), 1, Investment(0, last, 1), index, 0.0266f,
                         bcash, bstock);
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::printf("benchmark investment + comparison over %d weeks: %.3f ms (best of %d)\n",
              cash.Count(), best * 1e3, runs);
  // The exit code follows the validity of the last timed comparison alone.
  return data.IsValid ? 0 : 1;
}
