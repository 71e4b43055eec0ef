// TOWRatios: the optimal rank weights of a back test, one list of weights per
// weighting interval, and their text export.
#pragma once

#include <cstdint>
#include <string>

#include "core/OwnedObjectList.h"
#include "core/SingleList.h"

namespace orv {

class TOWRatios : public TOwnedObjectList<TSingleList> {
 public:
  std::uint16_t FirstWeek = 0;
  std::uint16_t HoldingPeriod = 1;
  std::uint16_t IntervalWeeks = 1;
  float Threshold = 0;

  // The interval that holds AWeek: 0 before the first week, the last one past the end.
  int GetInterval(int AWeek) const;
  // The first week of AInterval.
  int GetWeek(int AInterval) const;
  // Writes nothing for an empty table; otherwise the path, a header
  // "Week\rank,0,1,..." and one line per interval with weights. False when the
  // file cannot be written.
  bool SaveToFile(const std::string& APath) const;
};

// A weight as "0.##########": up to ten decimals, no trailing zeros.
std::string FormatWeight(double AValue);

}  // namespace orv
