/*
 * Computes the single-precision mean and population spread of a memory-value list. Smooths a dated
 * series in place with a centred moving mean, reading from a copy of the source values so that
 * items already overwritten never feed later windows.
 */
#include "engine/MemoryValueList.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orv {

float TMemoryValueList::Average() const {
  if (Count() == 0) return 0;
  float sum = 0;
  for (const TMemoryValue& v : *this) sum += static_cast<float>(v.Value);
  return sum / static_cast<float>(Count());
}

float TMemoryValueList::StdDev() const {
  if (Count() < 2) return 0;
  const float mean = Average();
  float sum = 0;
  for (const TMemoryValue& v : *this) {
    const float d = static_cast<float>(v.Value) - mean;
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<float>(Count()));
}

void Smooth(TDateValueList& AList, int AWidth) {
  const int h = AWidth / 2;
  const int n = AList.Count();
  // With h = 0 (width 0 or 1) or too few items the list is left untouched; n = 2h still passes and
  // ends as an empty list.
  if (h <= 0 || n < 2 * h) return;
  const int width = 2 * h + 1;
  const int first = AList.Offset();
  // Running sum over a window of 2h + 1 source values; item i (position) takes
  // the mean centred on source item i + h.
  std::vector<TDateValue> source(AList.begin(), AList.end());
  const int outCount = n - 2 * h;
  double sum = 0;
  for (int k = 0; k < std::min(width, n); ++k) sum += source[k].Value;
  for (int i = 0; i < outCount; ++i) {
    // Slide the window one step by adding the value that enters and dropping the one that left;
    // with h = 1 and i = 1 this adds source[3] and removes source[0].
    if (i > 0) sum += source[i + 2 * h].Value - source[i - 1].Value;
    AList.SetItem(first + i, TDateValue{source[i + h].Datum, sum / width});
  }
  AList.SetCount(outCount);
}

}  // namespace orv
