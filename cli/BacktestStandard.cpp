/*
 * Builds the benchmark's compounded curve over the back test's weeks and prints one
 * standard-figures line per run curve, then one for the benchmark measured against itself. Every
 * curve's weekly values are compared with the same benchmark values at the given risk-free rate.
 */
#include "cli/BacktestStandard.h"

#include "analysis/StandardFigures.h"
#include "engine/Gameplan.h"
#include "engine/WalletSeries.h"
#include "marketdata/SnP500.h"

namespace orv::cli {

TDateSeries BenchmarkCurve(const TSnP500& AIndex, const TFGameplans& APlan, int AFirstWeek,
                           int ALastWeek) {
  TDateSeries s;
  // On failure the series is cleared, so callers get an empty curve rather than whatever
  // SeriesCompound left in it.
  if (!AIndex.SeriesCompound(s, APlan.Backtest.Benchmark, AFirstWeek, ALastWeek)) s.Clear();
  return s;
}

void WriteStandardLines(std::ostream& AOut, const std::vector<TCurve>& ACurves,
                        const std::vector<std::vector<TWalletPoint>>& APoints,
                        const TDateSeries& ABenchmark, double ARiskFreeRate) {
  // The benchmark's weekly values are built once and reused for every curve's line and for its
  // own.
  const std::vector<TWeeklyValue> bench = WeeklyValues(ABenchmark);
  // Stops at the shorter of the two vectors, so a curve without points, or points without a curve,
  // prints no line.
  for (std::size_t i = 0; i < ACurves.size() && i < APoints.size(); ++i)
    AOut << StandardLine(static_cast<int>(ACurves[i]),
                         StandardFigures(WeeklyValues(APoints[i]), bench, ARiskFreeRate))
         << "\n";
  // The benchmark is its own reference here, and it is printed as curve tcCompSP500.
  AOut << StandardLine(static_cast<int>(tcCompSP500), StandardFigures(bench, bench, ARiskFreeRate))
       << "\n";
}

}  // namespace orv::cli
