// The back test's small lists of memory indexes. For now the watch list as
// memory indexes, which the quotes manager fills.
#pragma once

#include <cstdint>

#include "core/RecordSortList.h"

namespace orv {

inline int SortCompareWatchlist(const std::int16_t& A, const std::int16_t& B) {
  return static_cast<int>(A) - static_cast<int>(B);
}

// A sort list of memory indexes, compared by value.
class TWatchList : public TRecordSortList<std::int16_t> {
 public:
  TWatchList() : TRecordSortList<std::int16_t>(SortCompareWatchlist) {}
};

}  // namespace orv
