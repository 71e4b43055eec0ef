// The order a sort list was last sorted in (none, ascending, descending).
#pragma once

#include <cstdint>

namespace orv {

enum TSortOrder : std::uint8_t { soNONE = 0, ASC = 1, DESC = 2 };

}  // namespace orv
