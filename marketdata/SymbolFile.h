// Rules for file names built from a ticker symbol.
#pragma once

#include <string_view>

namespace orv {

// True for the device names CSI avoids as file names ("CON", "NUL", "PRN",
// "AUX", "COM1" to "COM4", "LPT1", "LPT2"), compared without regard to case.
bool IsReservedName(std::string_view ASymbol);

// False for a symbol that could name a file outside its folder: empty, or
// holding a path separator ("/" or "\"), "..", or a NUL character.
bool IsSafeFileSymbol(std::string_view ASymbol);

}  // namespace orv
