/*
 * Annualises growth between two values. The dated overloads turn the dates into a whole-week count
 * and pass it to the week-based forms, which scale by 52.2 weeks per year.
 */
#include "core/Metrics.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Whole weeks from the start date's week to the end date's week.
float WeekDifference(TTradeDate AStartDate, TTradeDate AEndDate) {
  return static_cast<float>(static_cast<int>(AEndDate.Week()) -
                            static_cast<int>(AStartDate.Week()));
}

}  // namespace

double CAGR(double AStart, double AEnd, TTradeDate AStartDate, TTradeDate AEndDate) {
  if (AEnd == 0) return 0;
  const float weeks = WeekDifference(AStartDate, AEndDate);
  if (weeks == 0) return 0;
  return CAGR(AEnd / AStart, weeks);
}

double CAGR(double ARatio, double AWeeks) {
  if (AWeeks == 0) return 0;
  // A root of a negative or infinite ratio has no meaning as a growth rate.
  if (!(ARatio > 0) || !std::isfinite(ARatio)) return 0;
  // Example: a ratio of 1.21 over 104.4 weeks gives 1.21^(52.2/104.4) = 1.1, so 10.0.
  return (std::pow(ARatio, WeeksPerYear / AWeeks) - 1.0) * 100.0;
}

double EAR(double AStart, double AEnd, double AWeeks) {
  if (AEnd == 0) return 0;
  const float years = static_cast<float>(AWeeks / WeeksPerYear);
  if (years == 0) return 0;
  if (AStart == 0) return 0;
  // Example: 100 to 130 over 78.3 weeks is 1.5 years, so 30 / 1.5 = 20.
  return (AEnd / AStart - 1.0) * 100.0 / years;
}

double EAR(double AStart, double AEnd, TTradeDate AStartDate, TTradeDate AEndDate) {
  return EAR(AStart, AEnd, WeekDifference(AStartDate, AEndDate));
}

double MAR(double AReward, double ARisk) {
  // The tiny addend keeps a zero drawdown from dividing by zero; the clamp then caps the large
  // ratio that results.
  const double ratio = AReward / (std::fabs(ARisk) + 0.000001);
  if (std::isnan(ratio)) return 0;
  return std::clamp(ratio, -MARLimit, MARLimit);
}

int SignificantPower(float x, int n) {
  if (x == 0 || !std::isfinite(x)) return 0;
  if (n <= 0) n = 6;
  // Example: x = 1234.5 and n = 2 give a floor of log10 of 3, so 3 + 1 - 2 = 2, a step of 100.
  return static_cast<int>(std::floor(std::log10(std::fabs(static_cast<double>(x))))) + 1 - n;
}

}  // namespace orv
