// TIntegerList: a sort list of signed 32-bit integers ordered by value.
#pragma once

#include <cstdint>

#include "core/RecordSortList.h"

namespace orv {

// The sign of a - b, computed without the overflow of a plain difference.
inline int SortCompareInteger(const std::int32_t& a, const std::int32_t& b) {
  return (a > b) - (a < b);
}

class TIntegerList : public TRecordSortList<std::int32_t> {
 public:
  TIntegerList() : TRecordSortList<std::int32_t>(&SortCompareInteger) {}
};

}  // namespace orv
