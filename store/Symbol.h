// Symbol helpers of the store: cutting a text to a ticker and the symbol order
// every symbol-sorted list uses.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "core/Symbol.h"

namespace orv {

// The first MaxSymbolLength characters (UTF-8, never cut inside one) of a
// text, as a symbol.
inline TSymbol AsSymbol(std::string_view AText) {
  std::size_t chars = 0, end = 0;
  for (; end < AText.size(); ++end)
    if ((static_cast<unsigned char>(AText[end]) & 0xC0) != 0x80 && ++chars > MaxSymbolLength) break;
  return TSymbol(AText.substr(0, end));
}

// Locale-aware, case-sensitive comparison (the collation of the process
// locale; plain byte order under the "C" locale).
inline int CompareSymbols(const std::string& A, const std::string& B) {
  return std::strcoll(A.c_str(), B.c_str());
}

}  // namespace orv
