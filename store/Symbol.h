// A stock ticker and the symbol order every symbol-sorted list of the store uses.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace orv {

// A ticker of at most ten characters.
using TSymbol = std::string;

inline constexpr std::size_t SymbolMaxChars = 10;

// The first ten characters of a text, as a symbol.
inline TSymbol AsSymbol(std::string_view AText) {
  return TSymbol(AText.substr(0, SymbolMaxChars));
}

// Locale-aware, case-sensitive comparison (the collation of the process
// locale; plain byte order under the "C" locale).
inline int CompareSymbols(const std::string& A, const std::string& B) {
  return std::strcoll(A.c_str(), B.c_str());
}

}  // namespace orv
