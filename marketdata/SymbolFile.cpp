#include "marketdata/SymbolFile.h"

#include <array>

namespace orv {

namespace {

bool SameIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

bool IsReservedName(std::string_view ASymbol) {
  static constexpr std::array<std::string_view, 10> kReserved = {
      "CON", "NUL", "PRN", "AUX", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2"};
  for (std::string_view name : kReserved)
    if (SameIgnoringCase(ASymbol, name)) return true;
  return false;
}

bool IsSafeFileSymbol(std::string_view ASymbol) {
  if (ASymbol.empty()) return false;
  if (ASymbol.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  return ASymbol.find("..") == std::string_view::npos;
}

}  // namespace orv
