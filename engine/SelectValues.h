// TKovoSelectValues: one screening rule of a game plan - a minimum and a
// maximum with tolerances, how the two are applied, and an optional limit to
// the stocks at one end of the order of the screened value.
#pragma once

#include <cstdint>

#include "core/SortOrder.h"

namespace orv {

// The relation a rule tests: below the maximum, between the bounds, above the minimum.
enum TSelectRange : std::int8_t { srBelowMax = -1, srBetween = 0, srAboveMin = 1 };

struct TKovoSelectValues {
  float FMin = 0;
  float FMax = 0;
  // One unit of the sixth significant digit of the bound (1 for a bound of 0);
  // kept by SetMin / SetMax.
  float FMarginMin = 1;
  float FMarginMax = 1;
  bool IsSelected = false;
  std::int8_t Range = srBetween;
  TSortOrder Order = soNONE;
  std::int32_t OrderCount = 0;

  static TKovoSelectValues Create(bool ASelected, float AMin, float AMax, std::int8_t ARange,
                                  TSortOrder AOrder, std::int32_t AOrderCount);

  void SetMin(float AValue);
  void SetMax(float AValue);
  // The tolerance SetMin / SetMax give a bound.
  static float Margin(float ABound);

  // Always true for a rule that is off.
  bool IsInRange(double x) const;
  // Puts the bounds in order and recomputes their margins; false when an
  // order limit is set without a count.
  bool Verify();
  // Compares only what the rule's range uses.
  bool IsSame(const TKovoSelectValues& A) const;
};

// Differences within this count as zero when two bounds are compared: the
// resolution of the single-precision zero test.
inline constexpr double SingleZeroResolution = 1e-4;

}  // namespace orv
