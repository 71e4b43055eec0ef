// The data files built into the program (embedded at build time from
// marketdata/resources/), looked up by resource name.
#pragma once

#include <string_view>

namespace orv {

// The built-in daily index history, CSV with CR LF line ends.
inline constexpr std::string_view ResSP500_DJIA = "SP500_DJIA";

// The bytes of the named resource; an empty view for an unknown name.
std::string_view BuiltInResource(std::string_view AName);

}  // namespace orv
