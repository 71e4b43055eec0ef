/*
 * Checks a ticker before it becomes a file name: the whole symbol against device names, and no
 * separators, NUL or "..".
 */
#include "marketdata/SymbolFile.h"

#include <array>

#include "core/SameText.h"

namespace orv {

bool IsReservedName(std::string_view ASymbol) {
  static constexpr std::array<std::string_view, 10> kReserved = {
      "CON", "NUL", "PRN", "AUX", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2"};
  for (std::string_view name : kReserved)
    if (SameTextAscii(ASymbol, name)) return true;
  return false;
}

bool IsSafeFileSymbol(std::string_view ASymbol) {
  if (ASymbol.empty()) return false;
  // The length 3 keeps the NUL; built from the literal alone, the view would stop before it.
  if (ASymbol.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  return ASymbol.find("..") == std::string_view::npos;
}

}  // namespace orv
