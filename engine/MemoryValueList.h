// Small lists of the random-pick statistics: values per memory index with
// their mean and spread, and the centred smoothing of a dated series.
#pragma once

#include "engine/Portfolio.h"
#include "marketdata/DateValue.h"

namespace orv {

struct TMemoryValue {
  TMemID idMem = -1;
  double Value = 0;
};

class TMemoryValueList : public TRecordList<TMemoryValue> {
 public:
  using TRecordList<TMemoryValue>::Add;
  int Add(TMemID AIDmem, double AValue) { return Add(TMemoryValue{AIDmem, AValue}); }

  // Single-precision mean; 0 when empty.
  float Average() const;
  // Population standard deviation (divided by the count) in single precision;
  // 0 for fewer than two values.
  float StdDev() const;
};

// Replaces every value by the mean of the AWidth div 2 values on either side
// and itself; the h = AWidth div 2 items at each end are dropped and item i
// takes the date of source item i + h. Nothing changes with fewer than 2h items.
void Smooth(TDateValueList& AList, int AWidth);

}  // namespace orv
