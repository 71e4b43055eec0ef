// Curve statistics: period gains, moments, Cornish-Fisher value at risk,
// VaR-equivalent volatility, risk classes, Sharpe ratio, alpha and beta.
#include "analysis/VeV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "support/TestEnv.h"

using namespace orv;

namespace {

constexpr double kRf = 0.0266;  // the default risk-free rate

// A series of values starting at AStart whose consecutive changes are the
// given gains times AInvestment, each gain held for AHP points.
std::vector<double> FromGains(const std::vector<double>& AGains, double AInvestment, int AHP = 1,
                              double AStart = 1000) {
  std::vector<double> y{AStart};
  for (double g : AGains)
    for (int k = 0; k < AHP; ++k) y.push_back(y.back() + g * AInvestment / AHP);
  return y;
}

std::vector<double> Repeat(const std::vector<double>& APattern, int ATimes) {
  std::vector<double> out;
  for (int i = 0; i < ATimes; ++i) out.insert(out.end(), APattern.begin(), APattern.end());
  return out;
}

}  // namespace

// Gains 0.035, -0.005, -0.005, -0.005 six times over: mean 0.005 and
// deviations +3d, -d, -d, -d with d = 0.01, so M2 = 3d^2, M3 = 6d^3 and
// M4 = 21d^4: sigma = d*sqrt(3), skewness 6 / 3^1.5 = 2/sqrt(3), excess
// kurtosis 21/9 - 3 = -2/3.
TEST(VeV, KnownGainsGiveTheirMomentsVaRVeVAndClass) {
  struct TCase {
    int HP;
    double Scale;  // every gain multiplied by it
    int Class;
  };
  for (const TCase c : {TCase{1, 1, 4}, TCase{1, 3, 6}, TCase{4, 1, 2}}) {
    SCOPED_TRACE(testing::Message() << "H=" << c.HP << " scale=" << c.Scale);
    std::vector<double> gains = Repeat({0.035, -0.005, -0.005, -0.005}, 6);
    for (double& g : gains) g *= c.Scale;
    const std::vector<double> curve = FromGains(gains, 1000, c.HP);
    TVeV vev;
    TVevData data;
    ASSERT_TRUE(vev.Compare(data, TValueSeries(curve), TValueSeries(curve), 1000, c.HP));
    const vev::TCurveData& p = vev.CurveParam();

    const double N = 52.178657 / c.HP;
    const double T = 24 / N;
    const double sigma = std::sqrt(3.0) * 0.01 * c.Scale;
    const double skew = 2 / std::sqrt(3.0);
    const double kurt = -2.0 / 3;
    const double eagr = 24 * 0.005 * c.Scale / T;
    EXPECT_EQ(p.M0, 24);
    EXPECT_EQ(p.Gain.Count(), 24);
    EXPECT_FLOAT_EQ(p.Gain[0], 0.035 * c.Scale);
    EXPECT_FLOAT_EQ(p.N, N);
    EXPECT_FLOAT_EQ(p.T, T);
    EXPECT_NEAR(p.ERi, 0.12 * c.Scale, 1e-6);
    EXPECT_NEAR(p.ERi2, 6 * (0.035 * 0.035 + 3 * 0.005 * 0.005) * c.Scale * c.Scale, 1e-6);
    EXPECT_NEAR(p.EAGR, eagr, 1e-5);
    EXPECT_NEAR(p.Sigma, sigma, 1e-7);
    EXPECT_NEAR(p.Mu1, skew, 1e-5);
    EXPECT_NEAR(p.Mu2, kurt, 1e-5);

    const double var =
        sigma * std::sqrt(N) *
            (-1.96 + 0.474 * skew / std::sqrt(N) - 0.0687 * kurt / N + 0.146 * skew * skew / N) -
        0.5 * sigma * sigma * N;
    EXPECT_NEAR(CornishFisherVaR(sigma, skew, kurt, N), var, 1e-12);
    const double vevValue = (std::sqrt(3.842 - 2 * var) - 1.96) / std::sqrt(T);
    EXPECT_NEAR(p.VeV, vevValue, 1e-5);
    EXPECT_EQ(p.MMR, c.Class);
    EXPECT_NEAR(p.SharpeRatio, std::sqrt(c.HP / 52.0) * (eagr - kRf) / sigma, 1e-4);
  }
  // The worked figures themselves, for the first case.
  std::vector<double> gains = Repeat({0.035, -0.005, -0.005, -0.005}, 6);
  TVeV vev;
  TVevData data;
  const std::vector<double> curve = FromGains(gains, 1000);
  ASSERT_TRUE(vev.Compare(data, TValueSeries(curve), TValueSeries(curve), 1000, 1));
  EXPECT_NEAR(vev.CurveParam().VeV, 0.177501, 1e-5);
  EXPECT_NEAR(vev.CurveParam().SharpeRatio, 1.875848, 1e-4);
}

// The first bound the value is below gives the class; a value on each side
// of every bound.
TEST(VeV, RiskClassBounds) {
  const std::pair<double, int> cases[] = {{-0.1, 1},    {0, 1},    {0.00499, 1}, {0.005, 2},
                                          {0.04999, 2}, {0.05, 3}, {0.11999, 3}, {0.12, 4},
                                          {0.19999, 4}, {0.2, 5},  {0.29999, 5}, {0.3, 6},
                                          {0.79999, 6}, {0.8, 7},  {5, 7}};
  for (const auto& [value, cls] : cases) EXPECT_EQ(TVeV::MMRclass(value), cls) << value;
}

// A "loss" quantile so far in gain that 3.842 - 2 VaR is negative: the
// figure stays at the formula's edge instead of becoming NaN.
TEST(VeV, VaRBeyondTheFormulaStaysFinite) {
  EXPECT_DOUBLE_EQ(VaREquivalentVolatility(1.921, 4), -1.96 / 2);
  EXPECT_DOUBLE_EQ(VaREquivalentVolatility(5, 4), -1.96 / 2);
  EXPECT_EQ(TVeV::MMRclass(VaREquivalentVolatility(5, 4)), 1);
}

struct TEdgeCase {
  const char* Name;
  int Points;
  int HP;
  double Investment;
  bool Valid;
};

// Which comparisons are valid: at least 24 holding periods of points, a
// holding period of at least a week, an investment to divide by.
TEST(VeV, ValidityOfAComparison) {
  const TEdgeCase cases[] = {
      {"exactly 24 periods of one week", 24, 1, 1000, true},
      {"one point fewer", 23, 1, 1000, false},
      {"exactly 24 periods of four weeks", 96, 4, 1000, true},
      {"one point fewer, four weeks", 95, 4, 1000, false},
      {"infinite holding period", 2000, 32767, 1000, false},
      {"no holding period", 100, 0, 1000, false},
      {"negative holding period", 100, -1, 1000, false},
      {"no investment", 100, 1, 0, false},
  };
  for (const TEdgeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<double> y;
    for (int i = 0; i < c.Points; ++i) y.push_back(1000 + 10 * std::sin(i));
    TVeV vev;
    TVevData data;
    data.IsValid = !c.Valid;
    EXPECT_EQ(vev.Compare(data, TValueSeries(y), TValueSeries(y), c.Investment, c.HP), c.Valid);
    EXPECT_EQ(data.IsValid, c.Valid);
  }
}

TEST(VeV, ABenchmarkOfFewerThanTwoPointsIsInvalid) {
  std::vector<double> curve(30, 1000.0), one{1000.0}, none;
  TVeV vev;
  TVevData data;
  EXPECT_FALSE(vev.Compare(data, TValueSeries(curve), TValueSeries(one), 1000, 1));
  EXPECT_FALSE(vev.Compare(data, TValueSeries(curve), TValueSeries(none), 1000, 1));
  EXPECT_FALSE(data.IsValid);
}

// All gains zero: sigma floored at 1e-6, no skewness or kurtosis, a VaR of
// almost zero, and since sqrt(3.842) is 1.960102 the VeV is a small positive
// number of class 1. The Sharpe ratio stays finite.
TEST(VeV, AConstantSeries) {
  std::vector<double> y(24, 5000.0);
  TVeV vev;
  TVevData data;
  ASSERT_TRUE(vev.Compare(data, TValueSeries(y), TValueSeries(y), 1000, 1));
  const vev::TCurveData& p = vev.CurveParam();
  EXPECT_EQ(p.M0, 23);
  EXPECT_EQ(p.ERi, 0);
  EXPECT_FLOAT_EQ(p.Sigma, 1e-6f);
  EXPECT_EQ(p.Mu1, 0);
  EXPECT_EQ(p.Mu2, 0);
  const double N = 52.178657, T = 23 / N;
  const double var = 1e-6 * std::sqrt(N) * -1.96 - 0.5 * 1e-12 * N;
  EXPECT_NEAR(var, 0, 2e-5);
  EXPECT_NEAR(p.VeV, (std::sqrt(3.842 - 2 * var) - 1.96) / std::sqrt(T), 1e-6);
  EXPECT_GT(p.VeV, 0);
  EXPECT_EQ(p.MMR, 1);
  EXPECT_NEAR(p.SharpeRatio, std::sqrt(1 / 52.0) * -kRf / 1e-6, 0.5);
  EXPECT_TRUE(std::isfinite(data.alpha));
}

// Four-week holding: N = 52.178657 / 4 and the Sharpe ratio annualised by
// sqrt(4/52); a series no longer than the holding period is sampled over
// all its points instead.
TEST(VeV, HoldingPeriodOfFourWeeks) {
  // Gains +0.04 and 0 alternating every four weeks: mean 0.02, sigma 0.02.
  const std::vector<double> y = FromGains(Repeat({0.04, 0.0}, 12), 1000, 4);
  TVeV vev;
  TVevData data;
  ASSERT_TRUE(vev.Compare(data, TValueSeries(y), TValueSeries(y), 1000, 4));
  const vev::TCurveData& p = vev.CurveParam();
  EXPECT_FLOAT_EQ(p.N, 13.04466425f);
  EXPECT_EQ(p.M0, 24);
  EXPECT_FLOAT_EQ(p.T, 24 / 13.04466425);
  EXPECT_NEAR(p.EAGR, 0.02 * 13.04466425, 1e-5);
  EXPECT_NEAR(p.Sigma, 0.02, 1e-7);
  EXPECT_NEAR(p.SharpeRatio, std::sqrt(4 / 52.0) * (0.02 * 13.04466425 - kRf) / 0.02, 1e-4);

  // Too few points for a valid comparison, but the benchmark of three points
  // is still measured: one gain over two weeks.
  std::vector<double> shortCurve(96, 1000.0), three{1000, 1010, 1030};
  ASSERT_TRUE(vev.Compare(data, TValueSeries(shortCurve), TValueSeries(three), 1000, 4));
  EXPECT_EQ(vev.BenchmarkParam().M0, 1);
  EXPECT_FLOAT_EQ(vev.BenchmarkParam().Gain[0], 0.03f);
  EXPECT_FLOAT_EQ(vev.BenchmarkParam().N, 52.178657f / 2);
}

// Curve gains 2 b + 0.005 on benchmark gains b of +0.03 / -0.01: beta 2 and
// alpha = 0.025 N - (rf + 2 (0.01 N - rf)) = 0.005 N + rf.
TEST(VeV, AlphaAndBeta) {
  const std::vector<double> b = Repeat({0.03, -0.01}, 12);
  std::vector<double> x;
  for (double g : b) x.push_back(2 * g + 0.005);
  const std::vector<double> curve = FromGains(x, 1000), bench = FromGains(b, 1000);
  TVeV vev;
  vev.SetRiskFreeRate(0.04f);
  TVevData data;
  ASSERT_TRUE(vev.Compare(data, TValueSeries(curve), TValueSeries(bench), 1000, 1));
  EXPECT_NEAR(data.beta, 2, 1e-4);
  EXPECT_NEAR(data.alpha, 0.005 * 52.178657 + 0.04, 1e-4);
  EXPECT_EQ(data.SharpeRatioCurve, vev.CurveParam().SharpeRatio);
  EXPECT_EQ(data.SharpeRatioBenchmark, vev.BenchmarkParam().SharpeRatio);
  EXPECT_EQ(data.VeVCurve, vev.CurveParam().VeV);
  EXPECT_EQ(data.VeVBenchmark, vev.BenchmarkParam().VeV);
  EXPECT_EQ(data.RiskIndicatorCurve, vev.CurveParam().MMR);
  EXPECT_EQ(data.RiskIndicatorBenchmark, vev.BenchmarkParam().MMR);
  EXPECT_NEAR(vev.CurveParam().SharpeRatio, std::sqrt(1 / 52.0) * (0.025 * 52.178657 - 0.04) / 0.04,
              1e-3);

  // Two more curve gains of 0.1: the products cover the 24 common gains, but
  // every sum is divided by the benchmark's 24.
  //   S = 2 sum(b^2) + 0.005 sum(b) = 0.024 + 0.0012; sum(x) = 0.6 + 0.2
  //   covariance = 0.0252 / 24 - 0.8 * 0.24 / 576; variance 0.0004.
  x.push_back(0.1);
  x.push_back(0.1);
  const std::vector<double> longer = FromGains(x, 1000);
  ASSERT_TRUE(vev.Compare(data, TValueSeries(longer), TValueSeries(bench), 1000, 1));
  EXPECT_NEAR(data.beta, (0.0252 / 24 - 0.8 * 0.24 / 576) / 0.0004, 1e-4);
}

// Identical benchmark gains: beta is undefined (2^32) and alpha computed
// with it. A calm but real benchmark (weekly variance 2.5e-5, below 1e-4)
// still has a beta.
TEST(VeV, FlatBenchmarkBeta) {
  const std::vector<double> flat = FromGains(std::vector<double>(24, 0.01), 1000);
  const std::vector<double> curve = FromGains(Repeat({0.03, -0.01}, 12), 1000);
  TVeV vev;
  TVevData data;
  ASSERT_TRUE(vev.Compare(data, TValueSeries(curve), TValueSeries(flat), 1000, 1));
  EXPECT_EQ(data.beta, 4294967296.0f);
  const double N = 52.178657;
  EXPECT_FLOAT_EQ(data.alpha,
                  static_cast<float>(0.01 * N - (kRf + 4294967296.0 * (0.01 * N - kRf))));

  const std::vector<double> calm = FromGains(Repeat({0.015, 0.005}, 12), 1000);
  std::vector<double> doubled;
  for (double v : calm) doubled.push_back(2 * v);
  ASSERT_TRUE(vev.Compare(data, TValueSeries(doubled), TValueSeries(calm), 1000, 1));
  EXPECT_NEAR(data.beta, 2, 1e-4);
}

TEST(VeV, NumberText) {
  const std::pair<double, const char*> cases[] = {{0, "0"},
                                                  {-0.000001, "0"},
                                                  {0.0266f, "0.0266"},
                                                  {52.178657f, "52.17866"},
                                                  {2, "2"},
                                                  {-2.5, "-2.5"},
                                                  {4294967296.0, "4294967296"},
                                                  {0.123456, "0.12346"},
                                                  {-1234.5, "-1234.5"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatVeVNumber(value), text) << value;
}

// The report files of a small input, byte for byte. Curve 100, 102, 100,
// 102, 100 and benchmark 50, 51, 50, 51, 50, both over the curve's first
// value 100: gains +-0.02 and +-0.01, mean 0, kurtosis 1 (excess -2), beta 2,
// alpha = 0 - (rf + 2 (0 - rf)) = rf.
TEST(VeV, ReportFiles) {
  orvtest::TTempDir dir;
  const std::string input = dir.File("input.txt");
  orvtest::WriteFileBytes(input, "100,50\n102\t51\n100 50\n102 ,  51\r\n100\t50\n");
  TVeV vev;
  vev.Test(input, dir.Path().string());
  EXPECT_EQ(orvtest::ReadFileBytes(dir.File("vevtest_A.txt")),
            "\nEAGR\t0\nN\t52.17866\nT\t0.07666\nM0\t4\nSigma\t0.02\nMu1\t0\nMu2\t-2\n"
            "VeV\t0.52148\nMMR\t6\nSharpe\t-0.18444\n");
  EXPECT_EQ(orvtest::ReadFileBytes(dir.File("vevtest_B.txt")),
            "\nEAGR\t0\nN\t52.17866\nT\t0.07666\nM0\t4\nSigma\t0.01\nMu1\t0\nMu2\t-2\n"
            "VeV\t0.26091\nMMR\t5\nSharpe\t-0.36888\n");
  EXPECT_EQ(orvtest::ReadFileBytes(dir.File("vevtestAB.txt")),
            "name\tCurve\tBenchmark\nsharpe\t-0.18444\t-0.36888\nrisk. ind.\t6\t5\n"
            "VeV\t0.52148\t0.26091\n\nalpha\t0.0266\nbeta\t2\n");
}

// Bad test files are refused with one line that names the place.
TEST(VeV, ReportRefusesBadInput) {
  const std::pair<const char*, const char*> cases[] = {
      {"100 50\n\n102 51\n", "line 2: blank line"},
      {"curve,benchmark\n100 50\n102 51\n", "line 1: 'curve' is not a number"},
      {"100 50\n102\n", "line 2: expected two numbers"},
      {"100 50\n102 51 7\n", "line 2: expected two numbers"},
      {"100 50\n102 inf\n", "line 2: 'inf' is not a number"},
      {"100 50\n", "needs at least two lines, it has 1"},
      {"", "needs at least two lines, it has 0"},
      {"0 50\n102 51\n", "line 1: the curve's first value"},
      {"1 1\n1e300 1\n", "the curve's figures are out of range"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    orvtest::TTempDir dir;
    const std::string input = dir.File("input.txt");
    orvtest::WriteFileBytes(input, text);
    TVeV vev;
    try {
      vev.Test(input, dir.Path().string());
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("vevtestAB.txt")));
  }
}
