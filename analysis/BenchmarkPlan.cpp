// The game plan's side of the benchmark comparison.
#include "analysis/BenchmarkComparison.h"
#include "engine/Curves.h"
#include "engine/Gameplan.h"
#include "engine/WalletSeries.h"

namespace orv {

TBenchmarkInvestment TBenchmarkInvestment::Of(const TFGameplans& APlan) {
  TBenchmarkInvestment b;
  // Only the DJIA maps to 1; every other benchmark becomes 0, the S&P 500.
  b.Benchmark = APlan.Backtest.Benchmark == tbDJIA ? 1 : 0;
  b.LastWeek = APlan.Backtest.End_Week();
  b.HP = APlan.Risks.HoldingPeriod();
  b.Investment = APlan.Backtest.InitialCapital;
  return b;
}

TCurve ComparedCurve(const TFGameplans& APlan) {
  // The weighting's IsSelected flag alone picks the optimally weighted curve over the equally
  // weighted one.
  return APlan.Risks.Weighting.IsSelected ? tcConstMondayStockOW : tcConstMondayStockEW;
}

bool CompareBacktest(TVevData& AData, TVeV& AVeV, const TFGameplans& APlan,
                     const std::vector<TWalletPoint>& APoints, const TSnP500& AIndex,
                     float ARiskFreeRate, TDateSeries& ACash, TDateSeries& AStock) {
  AData = TVevData();
  // Without points there is no first week for the benchmark to start from.
  if (APoints.empty()) return false;
  // The curve's values are the points' Invest figures, by index in the points' order.
  const TValueSeries curve(static_cast<int>(APoints.size()), [&APoints](int i) {
    return APoints[static_cast<std::size_t>(i)].Invest;
  });
  // The benchmark starts in the week of the first point's date, so both series begin in the same
  // week.
  return CompareWithBenchmark(AData, AVeV, curve, APoints.front().Date.Week(),
                              TBenchmarkInvestment::Of(APlan), AIndex, ARiskFreeRate, ACash,
                              AStock);
}

}  // namespace orv
