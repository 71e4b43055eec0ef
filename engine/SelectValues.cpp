/*
 * Builds, tests and compares screening rules. Create and Verify set the bounds through SetMin and
 * SetMax, so each bound's margin stays matched to it. IsInRange widens the bounds by these
 * margins, while IsSame compares bounds with the fixed tolerance SingleZeroResolution.
 */
#include "engine/SelectValues.h"

#include <cmath>
#include <utility>

#include "core/Metrics.h"

namespace orv {

TKovoSelectValues TKovoSelectValues::Create(bool ASelected, float AMin, float AMax,
                                            std::int8_t ARange, TSortOrder AOrder,
                                            std::int32_t AOrderCount) {
  TKovoSelectValues v;
  v.IsSelected = ASelected;
  v.Range = ARange;
  v.Order = AOrder;
  v.OrderCount = AOrderCount;
  v.SetMin(AMin);
  v.SetMax(AMax);
  return v;
}

float TKovoSelectValues::Margin(float ABound) {
  // A zero bound gets a margin of 1, so SignificantPower is never asked about zero.
  if (ABound == 0) return 1;
  return static_cast<float>(std::pow(10.0, SignificantPower(ABound, 6)));
}

void TKovoSelectValues::SetMin(float AValue) {
  FMin = AValue;
  FMarginMin = Margin(AValue);
}

void TKovoSelectValues::SetMax(float AValue) {
  FMax = AValue;
  FMarginMax = Margin(AValue);
}

bool TKovoSelectValues::IsInRange(double x) const {
  if (!IsSelected) return true;
  // Bound and margin are added in single precision, the comparison is not.
  const long double hi = static_cast<float>(FMax + FMarginMax);
  const long double lo = static_cast<float>(FMin - FMarginMin);
  const long double v = x;
  switch (Range) {
    case srBelowMax:
      // Both one-sided tests are strict, while the between test includes both ends. Any Range
      // value other than -1 and 1 is treated as between.
      return v < hi;
    case srAboveMin:
      return v > lo;
    default:
      return lo <= v && v <= hi;
  }
}

bool TKovoSelectValues::Verify() {
  // A rule that is off keeps its bounds and margins as they are.
  if (!IsSelected) return true;
  float lo = FMin, hi = FMax;
  if (lo > hi) std::swap(lo, hi);
  SetMin(lo);
  SetMax(hi);
  return Order != soNONE ? OrderCount > 0 : true;
}

namespace {
bool SameBound(float a, float b) {
  return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= SingleZeroResolution;
}
}  // namespace

bool TKovoSelectValues::IsSame(const TKovoSelectValues& A) const {
  if (IsSelected != A.IsSelected) return false;
  // Two rules that are off are equal whatever their bounds and order settings.
  if (!IsSelected) return true;
  if (Range != A.Range) return false;
  const bool sameMax = SameBound(FMax, A.FMax), sameMin = SameBound(FMin, A.FMin);
  switch (Range) {
    case srBelowMax:
      if (!sameMax) return false;
      break;
    case srAboveMin:
      if (!sameMin) return false;
      break;
    default:
      if (!sameMin || !sameMax) return false;
  }
  if (Order != A.Order) return false;
  return Order == soNONE || OrderCount == A.OrderCount;
}

}  // namespace orv
