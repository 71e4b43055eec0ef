#include "analysis/StandardFigures.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "core/DateTime.h"
#include "engine/WalletSeries.h"
#include "marketdata/DateSeries.h"
#include "store/PointSeries.h"

namespace orv {

namespace {

// Weekly figures are annualised with 52 weeks, as the other tools do (the
// program's own figures use 52.2).
constexpr double kWeeks = 52.0;
constexpr double kDaysPerYear = 365.25;

bool Defined(double x) { return !std::isnan(x); }

int CalendarYear(TTradeDate ADate) {
  int y = 0, m = 0, d = 0;
  TryDecodeDate(ADate.AsDate(), y, m, d);
  return y;
}

double Mean(const std::vector<double>& A) {
  double sum = 0;
  for (double x : A) sum += x;
  return sum / static_cast<double>(A.size());
}

// Sample standard deviation (divisor n - 1); NaN below two values.
double SampleStd(const std::vector<double>& A) {
  if (A.size() < 2) return TStandardFigures::None;
  const double m = Mean(A);
  double sum = 0;
  for (double x : A) sum += (x - m) * (x - m);
  return std::sqrt(sum / static_cast<double>(A.size() - 1));
}

// r_i = V_i / V_(i-1) - 1; false when a value a return starts from is not
// positive (a constant-investment curve below zero has no returns).
bool WeeklyReturns(const std::vector<TWeeklyValue>& ASeries, std::vector<double>& AReturns) {
  AReturns.clear();
  for (std::size_t i = 1; i < ASeries.size(); ++i) {
    if (!(ASeries[i - 1].Value > 0)) return false;
    AReturns.push_back(ASeries[i].Value / ASeries[i - 1].Value - 1);
  }
  return true;
}

// Maximum drawdown of the weekly values: dd_i = V_i / max(V_0 .. V_i) - 1,
// the lowest dd_i; its peak is the last point at that running maximum, its
// recovery the first later point back at or above the peak's value. Time
// under water: the longest run of consecutive points below the running
// maximum (to the end of the series when it never recovers).
void Drawdown(const std::vector<TWeeklyValue>& A, TStandardFigures& F) {
  if (A.empty() || !(A[0].Value > 0)) return;
  std::size_t peak = 0, worstPeak = 0, worstTrough = 0;
  double worst = 0;
  int under = 0;
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (A[i].Value >= A[peak].Value) {
      peak = i;
      under = 0;
      continue;
    }
    F.UnderwaterWeeks = std::max(F.UnderwaterWeeks, ++under);
    const double dd = A[i].Value / A[peak].Value - 1;
    if (dd < worst) {
      worst = dd;
      worstPeak = peak;
      worstTrough = i;
    }
  }
  F.MaxDrawdown = worst * 100;
  if (worst == 0) return;
  F.Peak = A[worstPeak].Date;
  F.Trough = A[worstTrough].Date;
  for (std::size_t i = worstTrough + 1; i < A.size(); ++i)
    if (A[i].Value >= A[worstPeak].Value) {
      F.Recovered = A[i].Date;
      break;
    }
}

// Beta = cov(r_c, r_b) / var(r_b) and correlation = cov / (sd_c sd_b) of the
// weekly returns over the weeks both series hold (a return runs from one
// common week to the next common week).
void AgainstBenchmark(const std::vector<TWeeklyValue>& ACurve,
                      const std::vector<TWeeklyValue>& ABenchmark, TStandardFigures& F) {
  std::map<int, double> bench;
  for (const TWeeklyValue& p : ABenchmark) bench[p.Week] = p.Value;
  std::vector<double> rc, rb;
  const TWeeklyValue* prev = nullptr;
  double prevBench = 0;
  for (const TWeeklyValue& p : ACurve) {
    const auto b = bench.find(p.Week);
    if (b == bench.end()) continue;
    if (prev) {
      if (!(prev->Value > 0) || !(prevBench > 0)) return;
      rc.push_back(p.Value / prev->Value - 1);
      rb.push_back(b->second / prevBench - 1);
    }
    prev = &p;
    prevBench = b->second;
  }
  if (rc.size() < 2) return;
  const double mc = Mean(rc), mb = Mean(rb);
  double cov = 0, varc = 0, varb = 0;
  for (std::size_t i = 0; i < rc.size(); ++i) {
    cov += (rc[i] - mc) * (rb[i] - mb);
    varc += (rc[i] - mc) * (rc[i] - mc);
    varb += (rb[i] - mb) * (rb[i] - mb);
  }
  if (varb > 0) F.Beta = cov / varb;
  if (varb > 0 && varc > 0) F.Correlation = cov / std::sqrt(varc * varb);
}

std::string Number(double x, int ADecimals = 2) {
  if (!Defined(x) || !std::isfinite(x)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", ADecimals, x);
  return buf;
}

std::string DateOrDash(TTradeDate A) { return A.IsValid() ? A.AsYahooDateString() : "-"; }

}  // namespace

TStandardFigures StandardFigures(const std::vector<TWeeklyValue>& ACurve,
                                 const std::vector<TWeeklyValue>& ABenchmark,
                                 double ARiskFreeRate) {
  TStandardFigures F;
  if (ACurve.empty()) return F;
  const TWeeklyValue& first = ACurve.front();
  const TWeeklyValue& last = ACurve.back();

  // CAGR = (V_last / V_first) ^ (365.25 / calendar days) - 1.
  const int days = last.Date - first.Date;
  if (first.Value > 0 && last.Value >= 0 && days > 0)
    F.CAGR = (std::pow(last.Value / first.Value, kDaysPerYear / days) - 1) * 100;

  Drawdown(ACurve, F);
  // Calmar = CAGR / |maximum drawdown|.
  if (Defined(F.CAGR) && Defined(F.MaxDrawdown) && F.MaxDrawdown < 0)
    F.Calmar = F.CAGR / std::fabs(F.MaxDrawdown);

  std::vector<double> r;
  if (!WeeklyReturns(ACurve, r) || r.empty()) return F;
  F.Returns = static_cast<int>(r.size());

  // Volatility = sample std(r) * sqrt(52).
  const double sd = SampleStd(r);
  const double mean = Mean(r);
  if (Defined(sd)) F.Volatility = sd * std::sqrt(kWeeks) * 100;
  // Sharpe = mean(r - rf_w) / std(r) * sqrt(52), rf_w = (1 + rf) ^ (1/52) - 1.
  const double rfWeekly = std::pow(1 + ARiskFreeRate, 1 / kWeeks) - 1;
  if (Defined(sd) && sd > 0) F.Sharpe = (mean - rfWeekly) / sd * std::sqrt(kWeeks);
  // Sortino (target 0) = mean(r) / DD * sqrt(52), with the downside deviation
  // DD = sqrt(sum(min(r_i, 0)^2) / n) over all n weeks.
  double down = 0;
  for (double x : r)
    if (x < 0) down += x * x;
  down = std::sqrt(down / static_cast<double>(r.size()));
  if (down > 0) F.Sortino = mean / down * std::sqrt(kWeeks);

  // Positive weeks = the count of r_i > 0 / n.
  int positive = 0;
  for (double x : r)
    if (x > 0) ++positive;
  F.PositiveWeeks = positive * 100.0 / static_cast<double>(r.size());

  // A calendar year's return compounds the weekly returns that end in it:
  // the year's last value over the previous year's last value (the first
  // value for the first year), minus 1.
  double growth = 1;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const int year = CalendarYear(ACurve[i + 1].Date);
    if (F.Years.empty() || F.Years.back().Year != year) {
      if (!F.Years.empty()) F.Years.back().Return = (growth - 1) * 100;
      F.Years.push_back({year, 0});
      growth = 1;
    }
    growth *= 1 + r[i];
  }
  F.Years.back().Return = (growth - 1) * 100;
  F.BestYear = F.WorstYear = F.Years.front();
  for (const TYearReturn& y : F.Years) {
    if (y.Return > F.BestYear.Return) F.BestYear = y;
    if (y.Return < F.WorstYear.Return) F.WorstYear = y;
  }

  AgainstBenchmark(ACurve, ABenchmark, F);
  return F;
}

std::vector<TWeeklyValue> WeeklyValues(const std::vector<TWalletPoint>& APoints) {
  std::vector<TWeeklyValue> v;
  v.reserve(APoints.size());
  for (const TWalletPoint& p : APoints) v.push_back({p.Week, p.Date, p.Invest});
  return v;
}

std::vector<TWeeklyValue> WeeklyValues(const TDateSeries& ASeries) {
  std::vector<TWeeklyValue> v;
  v.reserve(ASeries.Points.size());
  for (const TDatePoint& p : ASeries.Points) v.push_back({p.Datum.Week(), p.Datum, p.Value});
  return v;
}

std::vector<TWeeklyValue> WeeklyValues(const TPointSeries& ASeries) {
  std::vector<TWeeklyValue> v;
  v.reserve(ASeries.Points().size());
  for (const TSeriesPoint& p : ASeries.Points()) {
    const TTradeDate d(static_cast<int>(p.X));
    v.push_back({d.Week() - (d.WeekDay() == 1 ? 1 : 0), d, p.Y});
  }
  return v;
}

std::string StandardLine(int ACurve, const TStandardFigures& F) {
  const auto year = [&F](const TYearReturn& Y) {
    return F.Years.empty() ? std::string("-") : std::to_string(Y.Year) + ":" + Number(Y.Return);
  };
  return "standard curve=" + std::to_string(ACurve) + " cagr=" + Number(F.CAGR) +
         " vol=" + Number(F.Volatility) + " sharpe=" + Number(F.Sharpe) +
         " sortino=" + Number(F.Sortino) + " maxdd=" + Number(F.MaxDrawdown) +
         " peak=" + DateOrDash(F.Peak) + " trough=" + DateOrDash(F.Trough) +
         " recovered=" + DateOrDash(F.Recovered) +
         " underwater_weeks=" + std::to_string(F.UnderwaterWeeks) + " calmar=" + Number(F.Calmar) +
         " best_year=" + year(F.BestYear) + " worst_year=" + year(F.WorstYear) +
         " positive_weeks=" + Number(F.PositiveWeeks) + " beta=" + Number(F.Beta) +
         " correlation=" + Number(F.Correlation);
}

}  // namespace orv
