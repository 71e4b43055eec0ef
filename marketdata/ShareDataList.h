// Checks on a symbol's weekly list read back from the database.
#pragma once

#include "store/ShareWeekData.h"

namespace orv {

// When every week of the list has a MAR of 0 (as lists written without
// reward/risk do), computes each week's MAR from its Risk and the growth of
// its Friday ASP since the first week; otherwise changes nothing. True when
// it recomputed.
bool VerifyMAR(TShareDataList& AList);

// The reward/risk of a week: the annual growth of the Friday ASP over
// AWeeks weeks since the first week against the drawdown so far.
double WeekMAR(double ARisk, int AWeeks, double AFridayASP);

}  // namespace orv
