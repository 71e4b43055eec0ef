// A stock ticker (at most 10 characters by convention; not enforced here).
#pragma once

#include <string>

namespace orv {

using TSymbol = std::string;

inline constexpr std::size_t MaxSymbolLength = 10;

}  // namespace orv
