// The comparison of a back test's constant-investment curve with the same
// capital held in the plan's benchmark index and renewed every holding
// period: the benchmark investment curves and the result line of the
// command-line back test.
//
// The game plan and the index series are only declared here: the plan's
// side lives in BenchmarkPlan.cpp, the index series' side in
// BenchmarkComparison.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/VeV.h"
#include "marketdata/DateSeries.h"

namespace orv {

struct TFGameplans;
class TSnP500;
enum TCurve : std::uint8_t;
struct TWalletPoint;

// What the benchmark investment takes from a game plan.
struct TBenchmarkInvestment {
  int Benchmark = 0;      // the plan's index: 0 S&P 500, 1 DJIA
  int LastWeek = 0;       // the plan's end week
  int HP = 1;             // holding period in weeks, 32767 for "Hold"
  double Investment = 0;  // the plan's initial capital

  static TBenchmarkInvestment Of(const TFGameplans& APlan);
};

// The curve a plan is compared by: the net liquidation value of the
// optimally weighted constant investment when the plan weights optimally,
// of the equally weighted one otherwise.
TCurve ComparedCurve(const TFGameplans& APlan);

// The benchmark investment (curve 11, the cash flow, into ACash; curve 12,
// the net liquidation value, into AStock): the initial capital in the
// benchmark at Monday closes from AFirstWeek (the week of the compared
// curve's first point) to the plan's end week, renewed every holding
// period. False when AFirstWeek has no Monday close.
bool BenchmarkInvestment(const TSnP500& AIndex, const TBenchmarkInvestment& APlan, int AFirstWeek,
                         TDateSeries& ACash, TDateSeries& AStock);

// Builds the benchmark investment and compares ACurve (the compared curve's
// values, one point a week from AFirstWeek) with its cash flow at the given
// risk-free rate (the system setting). AData.IsValid tells the outcome; the
// benchmark curves are left in ACash and AStock.
bool CompareWithBenchmark(TVevData& AData, TVeV& AVeV, const TValueSeries& ACurve, int AFirstWeek,
                          const TBenchmarkInvestment& APlan, const TSnP500& AIndex,
                          float ARiskFreeRate, TDateSeries& ACash, TDateSeries& AStock);

// The comparison after a back test: APoints are the weekly points of the
// compared curve's run (their Invest values the net liquidation value in
// dollars), the benchmark investment runs from the week of the first
// point's date to the plan's end week.
bool CompareBacktest(TVevData& AData, TVeV& AVeV, const TFGameplans& APlan,
                     const std::vector<TWalletPoint>& APoints, const TSnP500& AIndex,
                     float ARiskFreeRate, TDateSeries& ACash, TDateSeries& AStock);

// "vev valid=1 sharpe=<x> sharpe_bench=<x> risk=<n> risk_bench=<n> vev=<x>
// vev_bench=<x> alpha=<x> beta=<x>", or "vev valid=0 insufficient data".
std::string VevLine(const TVevData& AData);

}  // namespace orv
