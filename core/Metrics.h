// The rate and ratio yardsticks that curves, stocks and game plans share:
// compound and simple annual growth, reward/risk, and the significant-digit step of rule bounds.
//
// Rates are in percent; a year is 52.2 weeks in every annualisation.
#pragma once

#include "core/TradeDate.h"

namespace orv {

inline constexpr double WeeksPerYear = 52.2;
// MAR is limited to this range so that a tiny drawdown cannot dominate a ranking.
inline constexpr double MARLimit = 9.99;

// Compound annual growth from AStart to AEnd over the whole weeks between the
// dates. 0 when the end value is 0, when both dates lie in the same week, or
// when the ratio is not a positive number (a start value of 0, a sign change).
double CAGR(double AStart, double AEnd, TTradeDate AStartDate, TTradeDate AEndDate);
// Compound annual growth of the ratio ARatio over AWeeks weeks; 0 for 0 weeks
// and for a ratio that is not a positive number.
double CAGR(double ARatio, double AWeeks);

// Simple annualised growth (shown as EAGR): the total gain divided by the
// years. 0 when the end value or the period is 0, or the start value is 0.
double EAR(double AStart, double AEnd, double AWeeks);
double EAR(double AStart, double AEnd, TTradeDate AStartDate, TTradeDate AEndDate);

// Reward per unit of risk (a drawdown, 0 or negative), limited to -9.99 ... 9.99;
// 0 when either is not a number.
double MAR(double AReward, double ARisk);

// The power of ten of one unit of the n-th significant digit of x; n <= 0
// counts as 6. 0 for x = 0 (and for x that is not finite).
int SignificantPower(float x, int n);

}  // namespace orv
