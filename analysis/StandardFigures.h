// The standard figures of a curve, defined as other back-testing and
// portfolio tools define them, for a weekly value series: CAGR over calendar
// days, annualised volatility, Sharpe and Sortino ratios, the maximum
// drawdown of the weekly values with its dates, Calmar, calendar-year
// returns, the share of positive weeks, and beta and correlation to the
// benchmark. They stand beside the program's own figures (which run to the
// last rebalancing and take drawdowns at rebalancings) and replace none.
//
// A figure that the series cannot define (a flat series has no Sharpe ratio,
// one week has no volatility) is NaN; StandardLine writes it as "-".
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "core/TradeDate.h"

namespace orv {

struct TDateSeries;
class TPointSeries;
struct TWalletPoint;

// One point of a weekly value series. Week pairs a curve with its benchmark
// (a Monday curve's points are dated in the following week or, the last one,
// on a Friday); Date is the day the value was taken, for the calendar.
struct TWeeklyValue {
  int Week = 0;
  TTradeDate Date;
  double Value = 0;
};

struct TYearReturn {
  int Year = 0;
  double Return = 0;  // percent
};

struct TStandardFigures {
  static constexpr double None = std::numeric_limits<double>::quiet_NaN();

  int Returns = 0;           // weekly returns in the series
  double CAGR = None;        // percent
  double Volatility = None;  // percent
  double Sharpe = None;
  double Sortino = None;
  double MaxDrawdown = None;  // percent, 0 or negative
  TTradeDate Peak, Trough;    // empty without a drawdown
  TTradeDate Recovered;       // empty: not recovered (or no drawdown)
  int UnderwaterWeeks = 0;    // the longest stretch below an earlier peak
  double Calmar = None;
  std::vector<TYearReturn> Years;   // every calendar year the series touches, in order
  TYearReturn BestYear, WorstYear;  // meaningful when Years is not empty
  double PositiveWeeks = None;      // percent of the weekly returns above 0
  double Beta = None;
  double Correlation = None;
};

// The figures of ACurve (points in time order, one a week) against
// ABenchmark (paired by week; may be empty or of another length) at the
// annual risk-free rate ARiskFreeRate (a fraction, the settings' rate).
TStandardFigures StandardFigures(const std::vector<TWeeklyValue>& ACurve,
                                 const std::vector<TWeeklyValue>& ABenchmark, double ARiskFreeRate);

// A curve run's points (Invest: the growth factor or the dollars) and a
// dated index series (paired by the week of its dates) as weekly values.
std::vector<TWeeklyValue> WeeklyValues(const std::vector<TWalletPoint>& APoints);
std::vector<TWeeklyValue> WeeklyValues(const TDateSeries& ASeries);
// A chart's point series (x a day count): a Monday curve values week w on
// the Monday after it, so a point dated on a Monday belongs to the week before.
std::vector<TWeeklyValue> WeeklyValues(const TPointSeries& ASeries);

// "standard curve=<n> cagr=<%> vol=<%> sharpe=<x> sortino=<x> maxdd=<%>
// peak=<yyyymmdd> trough=<yyyymmdd> recovered=<yyyymmdd|-> underwater_weeks=<n>
// calmar=<x> best_year=<yyyy>:<%> worst_year=<yyyy>:<%> positive_weeks=<%>
// beta=<x> correlation=<x>"; an undefined figure or date is "-".
std::string StandardLine(int ACurve, const TStandardFigures& AFigures);

}  // namespace orv
