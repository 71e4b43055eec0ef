// Temporary stand-ins for the quote and game-plan types the portfolio units
// consume, until those units are merged in.
#pragma once

#include <cstdint>

#include "store/ShareWeekData.h"

namespace orv {

// The Friday (LTDoW) and Monday (FTDoW) values of one stock's portfolio week.
using TShareData = const TShareDayData* [2];

}  // namespace orv

#include <vector>

namespace orv {

enum TTrade : std::uint8_t { ttLong, ttShort, ttLongShort };
enum TPriceWeighting : std::uint8_t { pwASP, pwUSP };
enum TWeighting : std::uint8_t { twEqual, twPrice, twOptimized };
enum TWalletCalculationMode : std::uint8_t { tmDefault, tmAdjust };

// Rank weights per weighting interval.
class TOWRatios {
public:
  int FirstWeek = 0;
  int HoldingPeriod = 1;
  int IntervalWeeks = 1;
  float Threshold = 0;
  std::vector<std::vector<float>> Items;

  int Count() const { return static_cast<int>(Items.size()); }
  int GetInterval(int AWeek) const {
    if (AWeek < FirstWeek) return 0;
    const int i = (AWeek - FirstWeek) / IntervalWeeks;
    return i < Count() - 1 ? i : Count() - 1;
  }
};

}  // namespace orv
