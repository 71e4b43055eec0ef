// TSingleList: a record list of single-precision numbers that can be scaled
// to average 1.
#pragma once

#include "core/RecordList.h"

namespace orv {

class TSingleList : public TRecordList<float> {
 public:
  // Scales every element by Count / sum, so they average 1; all become 0 when
  // the sum is 0.
  void Normalize();
};

}  // namespace orv
