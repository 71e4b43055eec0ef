// TVeV: the curve statistics a user compares plans by - Sharpe ratio,
// VaR-equivalent volatility (Cornish-Fisher value at risk) with its risk
// class 1 to 7, and alpha and beta of a curve against its benchmark - plus
// the diagnostic report that writes them for a two-column test file.
#pragma once

#include <string>

#include "analysis/ValueSeries.h"
#include "core/SingleList.h"

namespace orv {

// The curve runs have a record of the same name (their TCurveData), so this
// one lives in the unit's own namespace: vev::TCurveData.
namespace vev {

// The parameters of one series. The stored figures are single precision.
struct TCurveData {
  float SharpeRatio = 0;
  float EAGR = 0;    // sum of the period gains / T: a fraction of the investment per year
  float N = 0;       // holding periods per year
  float T = 0;       // years covered by the sample: M0 / N
  int M0 = 0;        // number of period gains
  int MMR = 0;       // risk class 1 to 7 of VeV
  float ERi = 0;     // sum of the period gains
  float ERi2 = 0;    // sum of their squares
  float Sigma = 0;   // standard deviation (divisor M0), at least 1e-6
  float Mu1 = 0;     // skewness
  float Mu2 = 0;     // excess kurtosis
  float VeV = 0;     // VaR-equivalent volatility, a fraction
  TSingleList Gain;  // the period gains in order (change over a holding period / investment)
};

// Weeks per year in the period count N (the Sharpe ratio uses 52). Not the
// metrics' WeeksPerYear: the curve statistics count a longer year.
inline constexpr double CurveWeeksPerYear = 52.178657;

}  // namespace vev

// One comparison of a curve with its benchmark.
struct TVevData {
  bool IsValid = false;
  float SharpeRatioCurve = 0;
  float SharpeRatioBenchmark = 0;
  int RiskIndicatorCurve = 0;
  int RiskIndicatorBenchmark = 0;
  float VeVCurve = 0;
  float VeVBenchmark = 0;
  float alpha = 0;  // annual excess gain over what beta explains
  float beta = 0;   // UndefinedBeta when the benchmark's gains hardly vary
};

// Fewest holding periods a curve needs for a valid comparison.
inline constexpr int MinimumHoldingPeriods = 24;
// The marker of a beta that cannot be computed: 2^32.
inline constexpr float UndefinedBeta = 4294967296.0f;

// Cornish-Fisher value at risk in return space at 97.5 % over the periods of
// one year: Sigma, skewness Mu1 and excess kurtosis Mu2 of the period gains,
// N periods per year.
double CornishFisherVaR(double ASigma, double AMu1, double AMu2, double AN);
// The VaR-equivalent volatility of a value at risk over a horizon of T years.
// A VaR beyond the formula's range (3.842 - 2 VaR below zero) is taken at
// its edge, so the result stays a number.
double VaREquivalentVolatility(double AVaR, double AT);

class TVeV {
 public:
  TVeV() = default;
  TVeV(const TVeV&) = delete;
  TVeV& operator=(const TVeV&) = delete;
  ~TVeV() = default;

  // Compares ACurve with ABenchmark, both valued per holding period against
  // the constant AInvestment, AHP weeks per period (32767: never renewed).
  // False, with AData.IsValid false, for a curve of fewer than 24 holding
  // periods, a series of fewer than two points, a holding period below one
  // week, a zero investment or figures that overflow.
  bool Compare(TVevData& AData, const TValueSeries& ACurve, const TValueSeries& ABenchmark,
               double AInvestment, int AHP);

  // The parameter records of the last comparison.
  const vev::TCurveData& CurveParam() const { return FParamCurve; }
  const vev::TCurveData& BenchmarkParam() const { return FParamBench; }

  // Annual rate as a fraction; set from the system settings before comparing.
  float RiskFreeRate() const { return FRiskFreeRate; }
  void SetRiskFreeRate(float ARate) { FRiskFreeRate = ARate; }

  // The risk class of a VaR-equivalent volatility: the first bound it is
  // below (0.005, 0.05, 0.12, 0.2, 0.3, 0.8) gives 1 to 6, otherwise 7.
  static int MMRclass(double AVeV);

  // The diagnostic report: AFile holds two numbers per line (curve value,
  // benchmark value; comma, tab or blank separated). Both series are taken
  // with a holding period of one and the curve's first value as investment;
  // "vevtest_A.txt", "vevtest_B.txt" and "vevtestAB.txt" are written into
  // AOutDir. Raises std::runtime_error with a one-line message (naming the
  // line for bad input) when it cannot.
  void Test(const std::string& AFile, const std::string& AOutDir);

  // The texts of the report files.
  static std::string CurveDataText(const vev::TCurveData& AData);
  static std::string VeVDataText(const TVevData& AData);

 private:
  bool GetCurveParam(vev::TCurveData& AData, const TValueSeries& ASeries, double AInvestment,
                     int AHP) const;
  void GetCorrelation(TVevData& AData, const vev::TCurveData& ACurve,
                      const vev::TCurveData& ABenchmark) const;
  static void SaveCurveData(const vev::TCurveData& AData, const std::string& AOutDir,
                            const std::string& ASuffix);
  static void SaveVeVData(const TVevData& AData, const std::string& AOutDir);

  vev::TCurveData FParamCurve;
  vev::TCurveData FParamBench;
  float FRiskFreeRate = 0.0266f;
};

// Number text of the reports: up to five decimals, no trailing zeros, "."
// as decimal point ("0.#####").
std::string FormatVeVNumber(double AValue);

}  // namespace orv
