/*
 * Recomputes a weekly list's reward/risk values, with the first week counting zero weeks of
 * growth, but only when every stored MAR is zero.
 */
#include "marketdata/ShareDataList.h"

#include "core/Metrics.h"

namespace orv {

double WeekMAR(double ARisk, int AWeeks, double AFridayASP) {
  return MAR(CAGR(AFridayASP, static_cast<double>(AWeeks)), ARisk);
}

bool VerifyMAR(TShareDataList& AList) {
  for (const TShareWeekData& week : AList)
    if (week.MAR != 0) return false;
  int i = 0;
  for (TShareWeekData& week : AList) {
    week.MAR = WeekMAR(week.Risk, i, week.ShareValue[LTDoW].ASP);
    ++i;
  }
  return AList.Count() > 0;
}

}  // namespace orv
