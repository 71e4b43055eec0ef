/*
 * Builds the benchmark investment from the index series and compares a curve with it, then formats
 * the result as one line. CompareWithBenchmark resets the result, fills the cash and stock series
 * through BenchmarkInvestment, and gives the cash series to TVeV at the given risk-free rate.
 */
#include "analysis/BenchmarkComparison.h"

#include "marketdata/SnP500.h"

namespace orv {

bool BenchmarkInvestment(const TSnP500& AIndex, const TBenchmarkInvestment& APlan, int AFirstWeek,
                         TDateSeries& ACash, TDateSeries& AStock) {
  // Any benchmark value other than tbDJIA is run as the S&P 500.
  return AIndex.SeriesVeV(ACash, AStock, APlan.Benchmark == tbDJIA ? tbDJIA : tbSP500, AFirstWeek,
                          APlan.LastWeek, APlan.HP, APlan.Investment);
}

bool CompareWithBenchmark(TVevData& AData, TVeV& AVeV, const TValueSeries& ACurve, int AFirstWeek,
                          const TBenchmarkInvestment& APlan, const TSnP500& AIndex,
                          float ARiskFreeRate, TDateSeries& ACash, TDateSeries& AStock) {
  // Resetting first means a missing benchmark start leaves an invalid result rather than the
  // figures of an earlier comparison.
  AData = TVevData();
  if (!BenchmarkInvestment(AIndex, APlan, AFirstWeek, ACash, AStock)) return false;
  AVeV.SetRiskFreeRate(ARiskFreeRate);
  return AVeV.Compare(AData, ACurve, TValueSeries(ACash), APlan.Investment, APlan.HP);
}

std::string VevLine(const TVevData& AData) {
  // An invalid result prints none of its figures.
  if (!AData.IsValid) return "vev valid=0 insufficient data";
  return "vev valid=1 sharpe=" + FormatVeVNumber(AData.SharpeRatioCurve) +
         " sharpe_bench=" + FormatVeVNumber(AData.SharpeRatioBenchmark) +
         " risk=" + std::to_string(AData.RiskIndicatorCurve) +
         " risk_bench=" + std::to_string(AData.RiskIndicatorBenchmark) +
         " vev=" + FormatVeVNumber(AData.VeVCurve) +
         " vev_bench=" + FormatVeVNumber(AData.VeVBenchmark) +
         " alpha=" + FormatVeVNumber(AData.alpha) + " beta=" + FormatVeVNumber(AData.beta);
}

}  // namespace orv
