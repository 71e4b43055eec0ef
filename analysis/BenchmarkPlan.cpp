// The game plan's side of the benchmark comparison.
#include "analysis/BenchmarkComparison.h"
#include "engine/Curves.h"
#include "engine/Gameplan.h"

namespace orv {

TBenchmarkInvestment TBenchmarkInvestment::Of(const TFGameplans& APlan) {
  TBenchmarkInvestment b;
  b.Benchmark = APlan.Backtest.Benchmark == tbDJIA ? 1 : 0;
  b.LastWeek = APlan.Backtest.End_Week();
  b.HP = APlan.Risks.HoldingPeriod();
  b.Investment = APlan.Backtest.InitialCapital;
  return b;
}

TCurve ComparedCurve(const TFGameplans& APlan) {
  return APlan.Risks.Weighting.IsSelected ? tcConstMondayStockOW : tcConstMondayStockEW;
}

}  // namespace orv
