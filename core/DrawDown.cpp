/*
 * Tracks the highest value and the lowest value since that peak, and keeps the most negative
 * percentage gap between them.
 */
#include "core/DrawDown.h"

namespace orv {

void TDrawDown::InitRelative(double AStartValue) {
  FIsAbsolute = false;
  fValley = AStartValue;
  fTop = AStartValue;
  fMaxDrawDown = 0;
}

void TDrawDown::InitAbsolute(double AAbsoluteValue, double AStartValue) {
  FIsAbsolute = true;
  fAbsoluteValue = AAbsoluteValue == 0 ? 1.0 : AAbsoluteValue;
  fValley = AStartValue;
  fTop = AStartValue;
  fMaxDrawDown = 0;
}

double TDrawDown::Max(double AValue) {
  if (AValue > fTop) {
    // A new peak starts a new trough.
    fTop = AValue;
    fValley = AValue;
  } else if (AValue < fValley) {
    fValley = AValue;
  }
  double d = 0;
  // E.g. relative: top 100 and valley 80 give -20; absolute with 1000 capital: top 1100 and valley
  // 1000 give -10. A top at or near 0 gives 0.
  if (fTop > 0.000001) d = (fValley - fTop) * 100.0 / (FIsAbsolute ? fAbsoluteValue : fTop);
  if (d < fMaxDrawDown) fMaxDrawDown = d;
  return fMaxDrawDown;
}

}  // namespace orv
