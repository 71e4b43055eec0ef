/*
 * Computes the statistics of one value series and compares two of them. GetCurveParam cuts a
 * series into holding-period gains relative to a fixed investment. From those gains it derives
 * yearly gain, sigma, skewness, excess kurtosis, the Cornish-Fisher VaR, its equivalent
 * volatility, the risk class and the Sharpe ratio. It stores them in FParamCurve or FParamBench.
 * GetCorrelation then reads both records to get beta and alpha. Compare runs this sequence for a
 * curve and its benchmark. Test runs it from a two-column text file and writes the three report
 * files.
 */
#include "analysis/VeV.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/OutputFiles.h"

namespace orv {

namespace {

// Below this standard deviation a series counts as flat: no skewness or kurtosis.
constexpr double FlatSigma = 1e-4;
// The standard deviation is raised to this floor so the Sharpe ratio stays finite.
constexpr double MinimumSigma = 1e-6;
// A benchmark whose gains vary less than this (the flat standard deviation
// squared) has no usable beta. A bound of 1e-4 on the variance itself would
// mark real, calm index years as flat: the S&P 500's weekly gains of 2017
// have a variance of about 5e-5.
constexpr double FlatVariance = FlatSigma * FlatSigma;

// The record is stored as float, so a finite double can still become infinite in the cast. Every
// stored float field is checked here, and a false result makes GetCurveParam fail.
bool Finite(const vev::TCurveData& A) {
  for (float v : {A.SharpeRatio, A.EAGR, A.N, A.T, A.ERi, A.ERi2, A.Sigma, A.Mu1, A.Mu2, A.VeV})
    if (!std::isfinite(v)) return false;
  return true;
}

// Trailing '\r' is dropped so that files with CRLF line ends parse.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The two numbers of one line of a test file; raises naming the line.
std::pair<double, double> ParseLine(std::string_view ALine, int ALineNo, const std::string& AFile) {
  const std::string where = "'" + AFile + "' line " + std::to_string(ALineNo) + ": ";
  const std::string_view line = Trimmed(ALine);
  if (line.empty()) throw std::runtime_error(where + "blank line");
  std::vector<std::string_view> fields;
  std::size_t p = 0;
  // Runs of separators give empty pieces, which the q > p test skips. So "1,,2" and "1 \t 2" both
  // yield two fields.
  while (p < line.size()) {
    std::size_t q = line.find_first_of(" \t,", p);
    if (q == std::string_view::npos) q = line.size();
    if (q > p) fields.push_back(line.substr(p, q - p));
    p = q + 1;
  }
  if (fields.size() != 2)
    throw std::runtime_error(where + "expected two numbers (curve value, benchmark value), found " +
                             std::to_string(fields.size()) + " fields");
  double v[2];
  for (int k = 0; k < 2; ++k) {
    std::string_view f = fields[static_cast<std::size_t>(k)];
    // std::from_chars accepts no leading '+', so it is stripped here. The error message still
    // quotes the field as written.
    if (!f.empty() && f.front() == '+') f.remove_prefix(1);
    const auto r = std::from_chars(f.data(), f.data() + f.size(), v[k]);
    // The parse must consume the whole field, and the isfinite test rejects the "inf" and "nan"
    // that from_chars would otherwise accept.
    if (r.ec != std::errc() || r.ptr != f.data() + f.size() || !std::isfinite(v[k]))
      throw std::runtime_error(where + "'" + std::string(fields[static_cast<std::size_t>(k)]) +
                               "' is not a number");
  }
  return {v[0], v[1]};
}

void WriteFile(const std::filesystem::path& APath, const std::string& AText) {
  CheckOutputFile(APath.string());
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  out << AText;
  // Closing first flushes the buffer, so a failed write is seen by the stream check that follows.
  out.close();
  if (!out) throw std::runtime_error("cannot write '" + APath.string() + "'");
}

}  // namespace

double CornishFisherVaR(double ASigma, double AMu1, double AMu2, double AN) {
  const double rootN = std::sqrt(AN);
  return ASigma * rootN *
             (-1.96 + 0.474 * AMu1 / rootN - 0.0687 * AMu2 / AN + 0.146 * AMu1 * AMu1 / AN) -
         0.5 * ASigma * ASigma * AN;
}

// For example, with a VaR of 2 the radicand 3.842 - 4 is negative, so it becomes 0 and the result
// is -1.96 / sqrt(T).
double VaREquivalentVolatility(double AVaR, double AT) {
  // A strongly right-skewed sample can give a "loss" quantile so far in gain
  // that the root has no value; its edge keeps the figure continuous.
  const double radicand = std::max(0.0, 3.842 - 2 * AVaR);
  return (std::sqrt(radicand) - 1.96) / std::sqrt(AT);
}

// The bounds are tried in increasing order, so the first one above the value decides. For example,
// 0.15 is not below 0.005, 0.05 or 0.12 but is below 0.2, which gives class 4.
int TVeV::MMRclass(double AVeV) {
  static constexpr double bounds[] = {0.005, 0.05, 0.12, 0.2, 0.3, 0.8};
  for (int i = 0; i < 6; ++i)
    if (AVeV < bounds[i]) return i + 1;
  return 7;
}

bool TVeV::Compare(TVevData& AData, const TValueSeries& ACurve, const TValueSeries& ABenchmark,
                   double AInvestment, int AHP) {
  // IsValid is cleared first, so every early return leaves the result marked invalid.
  AData.IsValid = false;
  if (AHP < 1) return false;
  if (ACurve.Count() / AHP < MinimumHoldingPeriods) return false;
  // The benchmark is parsed before the curve. GetCorrelation needs both records filled by this
  // same call.
  if (!GetCurveParam(FParamBench, ABenchmark, AInvestment, AHP)) return false;
  if (!GetCurveParam(FParamCurve, ACurve, AInvestment, AHP)) return false;
  GetCorrelation(AData, FParamCurve, FParamBench);
  AData.IsValid = true;
  return true;
}

bool TVeV::GetCurveParam(vev::TCurveData& AData, const TValueSeries& ASeries, double AInvestment,
                         int AHP) const {
  AData.Gain.Clear();
  AData.M0 = 0;
  AData.ERi = 0;
  AData.ERi2 = 0;
  const int n = ASeries.Count();
  if (n < 2) return false;
  // Gains are fractions of the investment: none exist without one.
  if (AHP < 1 || AInvestment == 0 || !std::isfinite(AInvestment)) return false;
  // A series no longer than one period takes a single gain from first to last point. For example,
  // 100 points with AHP 13 give h = 13 and gains at 13, 26, ..., 91, which is 7 gains; the same
  // 100 points with AHP 200 give h = 99 and one gain.
  const int h = n <= AHP ? n - 1 : AHP;

  std::vector<double> gains;
  double sum = 0, sum2 = 0;
  for (int i = h; i < n; i += h) {
    const double g = (ASeries.Value(i) - ASeries.Value(i - h)) / AInvestment;
    gains.push_back(g);
    AData.Gain.Add(static_cast<float>(g));
    sum += g;
    sum2 += g * g;
  }
  const int m0 = static_cast<int>(gains.size());
  // Continuing that example, N = 52.178657 / 13 ≈ 4.014 periods a year and T = 7 / 4.014 ≈ 1.74
  // years. EAGR spreads the summed gain over those years.
  const double N = vev::CurveWeeksPerYear / h;
  const double T = m0 / N;
  const double eagr = sum / T;

  const double mean = sum / m0;
  double m2 = 0;
  for (double g : gains) m2 += (g - mean) * (g - mean);
  m2 /= m0;
  double sigma = std::sqrt(m2);
  double mu1 = 0, mu2 = 0;
  // A flat series keeps skewness and excess kurtosis at 0 rather than dividing by a near-zero
  // sigma.
  if (std::fabs(sigma) > FlatSigma) {
    // Standardised before the powers, so large gains cannot overflow the sums.
    for (double g : gains) {
      const double z = (g - mean) / sigma;
      mu1 += z * z * z;
      mu2 += z * z * z * z;
    }
    mu1 /= m0;
    // Subtracting 3 makes a normal distribution score 0.
    mu2 = mu2 / m0 - 3;
  }
  // The floor comes after the moments, so they use the true sigma while the VaR and the Sharpe
  // ratio use the floored one.
  if (sigma < MinimumSigma) sigma = MinimumSigma;

  const double vev = VaREquivalentVolatility(CornishFisherVaR(sigma, mu1, mu2, N), T);
  AData.M0 = m0;
  AData.ERi = static_cast<float>(sum);
  AData.ERi2 = static_cast<float>(sum2);
  AData.N = static_cast<float>(N);
  AData.T = static_cast<float>(T);
  AData.EAGR = static_cast<float>(eagr);
  AData.Sigma = static_cast<float>(sigma);
  AData.Mu1 = static_cast<float>(mu1);
  AData.Mu2 = static_cast<float>(mu2);
  AData.VeV = static_cast<float>(vev);
  AData.MMR = MMRclass(vev);
  // The Sharpe ratio annualises with 52 weeks a year, the period count with 52.178657.
  AData.SharpeRatio =
      static_cast<float>(std::sqrt(h / 52.0) * (eagr - double{FRiskFreeRate}) / sigma);
  return Finite(AData);
}

void TVeV::GetCorrelation(TVevData& AData, const vev::TCurveData& ACurve,
                          const vev::TCurveData& ABenchmark) const {
  // Only the first k gain pairs enter the product sum.
  const int k = std::min(ACurve.Gain.Count(), ABenchmark.Gain.Count());
  double s = 0;
  for (int j = 0; j < k; ++j) s += double{ACurve.Gain[j]} * double{ABenchmark.Gain[j]};
  double xSum = 0, bSum = 0;
  for (int j = 0; j < ACurve.Gain.Count(); ++j) xSum += ACurve.Gain[j];
  for (int j = 0; j < ABenchmark.Gain.Count(); ++j) bSum += ABenchmark.Gain[j];
  // Series of different lengths: the products cover the common prefix, yet
  // every sum is divided by the benchmark's count.
  const double h = ABenchmark.M0;
  double beta = UndefinedBeta;
  if (h > 0) {
    // Covariance is taken as E[xb] - E[x]E[b], with each expectation over the benchmark's M0.
    const double covariance = s / h - xSum * bSum / (h * h);
    // Centred, so identical gains give exactly zero instead of rounding noise.
    double variance = 0;
    for (int j = 0; j < ABenchmark.Gain.Count(); ++j) {
      const double d = ABenchmark.Gain[j] - bSum / h;
      variance += d * d;
    }
    variance /= h;
    // Below this variance beta stays UndefinedBeta. Alpha is still computed from that marker
    // value.
    if (std::fabs(variance) > FlatVariance) beta = covariance / variance;
  }
  const double rf = FRiskFreeRate;
  AData.beta = static_cast<float>(beta);
  // Alpha is the curve's yearly gain minus the CAPM expectation rf + beta * (benchmark gain - rf).
  AData.alpha =
      static_cast<float>(double{ACurve.EAGR} - (rf + beta * (double{ABenchmark.EAGR} - rf)));
  AData.SharpeRatioCurve = ACurve.SharpeRatio;
  AData.SharpeRatioBenchmark = ABenchmark.SharpeRatio;
  AData.RiskIndicatorCurve = ACurve.MMR;
  AData.RiskIndicatorBenchmark = ABenchmark.MMR;
  AData.VeVCurve = ACurve.VeV;
  AData.VeVBenchmark = ABenchmark.VeV;
}

std::string FormatVeVNumber(double AValue) {
  if (std::isnan(AValue)) return "NAN";
  if (std::isinf(AValue)) return AValue > 0 ? "INF" : "-INF";
  // 400 characters hold the widest fixed-format double, about 309 integer digits plus sign, point
  // and five decimals.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed, 5);
  std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  while (text.back() == '0') text.remove_suffix(1);
  if (text.back() == '.') text.remove_suffix(1);
  if (text == "-0") text = "0";
  return std::string(text);
}

std::string TVeV::CurveDataText(const vev::TCurveData& AData) {
  std::ostringstream out;
  out << "\n"
      << "EAGR\t" << FormatVeVNumber(AData.EAGR) << "\n"
      << "N\t" << FormatVeVNumber(AData.N) << "\n"
      << "T\t" << FormatVeVNumber(AData.T) << "\n"
      << "M0\t" << AData.M0 << "\n"
      << "Sigma\t" << FormatVeVNumber(AData.Sigma) << "\n"
      << "Mu1\t" << FormatVeVNumber(AData.Mu1) << "\n"
      << "Mu2\t" << FormatVeVNumber(AData.Mu2) << "\n"
      << "VeV\t" << FormatVeVNumber(AData.VeV) << "\n"
      << "MMR\t" << AData.MMR << "\n"
      << "Sharpe\t" << FormatVeVNumber(AData.SharpeRatio) << "\n";
  return out.str();
}

std::string TVeV::VeVDataText(const TVevData& AData) {
  std::ostringstream out;
  out << "name\tCurve\tBenchmark\n"
      << "sharpe\t" << FormatVeVNumber(AData.SharpeRatioCurve) << "\t"
      << FormatVeVNumber(AData.SharpeRatioBenchmark) << "\n"
      << "risk. ind.\t" << AData.RiskIndicatorCurve << "\t" << AData.RiskIndicatorBenchmark << "\n"
      << "VeV\t" << FormatVeVNumber(AData.VeVCurve) << "\t" << FormatVeVNumber(AData.VeVBenchmark)
      << "\n"
      << "\n"
      << "alpha\t" << FormatVeVNumber(AData.alpha) << "\n"
      << "beta\t" << FormatVeVNumber(AData.beta) << "\n";
  return out.str();
}

void TVeV::SaveCurveData(const vev::TCurveData& AData, const std::string& AOutDir,
                         const std::string& ASuffix) {
  WriteFile(std::filesystem::path(AOutDir) / ("vevtest" + ASuffix + ".txt"), CurveDataText(AData));
}

void TVeV::SaveVeVData(const TVevData& AData, const std::string& AOutDir) {
  WriteFile(std::filesystem::path(AOutDir) / "vevtestAB.txt", VeVDataText(AData));
}

void TVeV::Test(const std::string& AFile, const std::string& AOutDir) {
  std::error_code ec;
  // The error_code form keeps a missing path from throwing here, so the open below reports it
  // instead.
  if (std::filesystem::is_directory(AFile, ec))
    throw std::runtime_error("'" + AFile + "' is a folder");
  std::ifstream in(AFile, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read '" + AFile + "'");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  // The output folder is checked after the read, so an unreadable input is reported before a bad
  // folder.
  if (!std::filesystem::is_directory(AOutDir, ec))
    throw std::runtime_error("'" + AOutDir + "' is not a folder");

  std::vector<double> curve, bench;
  std::size_t p = 0;
  int lineNo = 0;
  // Splits on '\n'. A final newline ends the loop without an extra line, but any blank line inside
  // the file raises.
  while (p < text.size()) {
    std::size_t q = text.find('\n', p);
    if (q == std::string::npos) q = text.size();
    ++lineNo;
    const auto [c, b] = ParseLine(std::string_view(text).substr(p, q - p), lineNo, AFile);
    curve.push_back(c);
    bench.push_back(b);
    p = q + 1;
  }
  if (curve.size() < 2)
    throw std::runtime_error("'" + AFile + "' needs at least two lines, it has " +
                             std::to_string(curve.size()));
  // Both series use the curve's first value as their investment, so the benchmark's gains are
  // fractions of the same amount.
  const double investment = curve.front();
  if (investment == 0)
    throw std::runtime_error("'" + AFile +
                             "' line 1: the curve's first value is the investment the gains are "
                             "divided by and must not be 0");
  // A holding period of 1 makes every line a period, and N is the full 52.178657.
  if (!GetCurveParam(FParamCurve, TValueSeries(curve), investment, 1))
    throw std::runtime_error("'" + AFile + "': the curve's figures are out of range");
  if (!GetCurveParam(FParamBench, TValueSeries(bench), investment, 1))
    throw std::runtime_error("'" + AFile + "': the benchmark's figures are out of range");
  SaveCurveData(FParamCurve, AOutDir, "_A");
  SaveCurveData(FParamBench, AOutDir, "_B");
  TVevData data;
  GetCorrelation(data, FParamCurve, FParamBench);
  data.IsValid = true;
  SaveVeVData(data, AOutDir);
}

}  // namespace orv
