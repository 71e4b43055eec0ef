/*
 * Runs a back test's wallet curves, turns the finished curve list into per-curve results and
 * compares the compared curve with the benchmark. RunCurves rebuilds the curve list and FRunPoints
 * together, so each curve writes its weekly points into its own map entry. RunPoints hands those
 * points out afterwards. CompareWithBenchmark needs them once the runs have reported, and fills
 * the VeV data and the series of curves 11 and 12.
 */
#include "analysis/BacktestRun.h"

#include "analysis/BenchmarkComparison.h"
#include "analysis/StatisticsGrid.h"
#include "store/PMDatabase.h"

namespace orv {

std::string TCurveRunResults::Errors() const {
  std::string text;
  for (const TCurveRunResult& r : Curves)
    if (!r.Valid()) text += (text.empty() ? "" : "\n") + r.Error;
  return text;
}

bool TCustomPerformance::RunCurves(const std::vector<TCurve>& ACurves, TOnCurvesDone AOnDone) {
  // Curve workers still running write into the list and the points.
  if (FWalletSeries->ThreadsRunning()) StopReaders();
  TCurvelist& list = FWalletSeries->CurveList();
  list.Clear();
  FRunPoints.clear();
  for (TCurve c : ACurves) {
    TCurveParam p;
    if (!GetCurveParam(p, c)) continue;
    // The list keeps the address of the map entry that operator[] creates; std::map entries do not
    // move when others are added, so each address holds until FRunPoints is cleared.
    list.Add(p, &FRunPoints[c]);
  }
  const bool started = FWalletSeries->Calculate(
      [AOnDone = std::move(AOnDone)](const TCurvelist& AList) {
        TCurveRunResults results;
        for (const TCurveData& d : AList)
          results.Curves.push_back(
              {d.Param.Curve, d.Statistics, d.Valid() ? std::string() : CurveFailureText(d)});
        if (AOnDone) AOnDone(results);
      },
      BacktestInput(), FSettings.Mode);
  // A run that did not start leaves no curve parameters behind in the shared list.
  if (!started) list.Clear();
  return started;
}

const std::vector<TWalletPoint>* TCustomPerformance::RunPoints(TCurve ACurve) const {
  const auto at = FRunPoints.find(ACurve);
  return at == FRunPoints.end() ? nullptr : &at->second;
}

void TCustomPerformance::CompareWithBenchmark(TCurveRunResults& AResults) {
  AResults.VeV = TVevData();
  AResults.Compared = false;
  // One below the curve ComparedCurve names; per TCurveRunResults, that is its cash-flow curve,
  // whose result is looked up.
  const TCurve compared = static_cast<TCurve>(ComparedCurve(FPlan) - 1);
  const TCurveRunResult* run = nullptr;
  for (const TCurveRunResult& r : AResults.Curves)
    if (r.Curve == compared) run = &r;
  if (!run) return;
  AResults.Compared = true;
  // A curve that failed or never held a stock compares nothing (its Sharpe
  // ratio would be of the costs alone).
  const std::vector<TWalletPoint>* points = RunPoints(compared);
  if (!run->Valid() || TStatisticsGrid::NeverHeldAStock(run->Curve, run->Statistics.Curve) ||
      !points || points->size() < 2)
    return;
  TDateSeries cash, stock;
  // Without a database, the default settings' risk-free rate is used.
  const float riskFree = FDatabase ? FDatabase->Settings().RiskFreeRate : TFSettings().RiskFreeRate;
  CompareBacktest(AResults.VeV, VeV(), FPlan, *points, FIndex, riskFree, cash, stock);
  // The cash and stock benchmark curves replace the points of the chart series of curves 11 and
  // 12, keyed by day count.
  for (auto [curve, from] :
       {std::pair{tcConstCashVeVBenchmark, &cash}, std::pair{tcConstStockVeVBenchmark, &stock}}) {
    TCurveSeries* s = FCurveSeries.Series(curve);
    s->Points.Clear();
    for (const TDatePoint& p : from->Points) s->Points.Add(p.Datum.Days, p.Value);
  }
}

}  // namespace orv
