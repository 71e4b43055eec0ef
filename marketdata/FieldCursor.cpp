#include "marketdata/FieldCursor.h"

#include <cstdint>
#include <cstring>

#include "marketdata/CsvText.h"

namespace orv {

// Eight bytes at a time where the line allows.
const char* FindComma(const char* p, const char* AEnd) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  constexpr std::uint64_t kCommas = kOnes * ',';
  while (AEnd - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t x = word ^ kCommas;
    const std::uint64_t found = (x - kOnes) & ~x & kHighs;
    if (found) return p + (__builtin_ctzll(found) >> 3);
    p += 8;
  }
  while (p < AEnd && *p != ',') ++p;
  return p;
}

const char* PlainNumberFieldEnd(const char* p, const char* AEnd) {
  const char* start = p;
  bool point = false;
  for (; p < AEnd && *p != ','; ++p) {
    if (static_cast<unsigned char>(*p - '0') <= 9) continue;
    if (*p != '.' || point) return nullptr;
    point = true;
  }
  return p - start > (point ? 1 : 0) ? p : nullptr;
}

const char* ReadNumberField(const char* p, const char* AEnd, double& AValue) {
  // One pass for the plain decimals prices and volumes are written in;
  // anything else is read by StrToFloatUS.
  const char* start = p;
  if (const char* stop = ReadPlainDecimal(p, AEnd, AValue); stop && (stop == AEnd || *stop == ','))
    return stop;
  const char* fieldEnd = FindComma(p, AEnd);
  AValue = StrToFloatUS(std::string_view(start, static_cast<size_t>(fieldEnd - start)));
  return fieldEnd;
}

}  // namespace orv
