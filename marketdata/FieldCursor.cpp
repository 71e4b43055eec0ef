#include "marketdata/FieldCursor.h"

#include <cstdint>
#include <cstring>

#include "marketdata/CsvText.h"

namespace orv {

namespace {

// Up to 15 digits the digits as an integer divided by an exact power of ten
// is the correctly rounded value, as StrToFloatUS gives it.
constexpr int kMaxFastDigits = 15;
constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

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

const char* ReadNumberField(const char* p, const char* AEnd, double& AValue) {
  // One pass for the plain decimals prices and volumes are written in;
  // anything else is read by StrToFloatUS.
  const char* start = p;
  std::uint64_t mantissa = 0;
  unsigned digit;
  while (p < AEnd && (digit = static_cast<unsigned char>(*p) - unsigned('0')) <= 9) {
    mantissa = mantissa * 10 + digit;
    ++p;
  }
  long digits = p - start;
  long decimals = 0;
  if (p < AEnd && *p == '.') {
    const char* fraction = ++p;
    while (p < AEnd && (digit = static_cast<unsigned char>(*p) - unsigned('0')) <= 9) {
      mantissa = mantissa * 10 + digit;
      ++p;
    }
    decimals = p - fraction;
    digits += decimals;
  }
  if ((p == AEnd || *p == ',') && digits > 0 && digits <= kMaxFastDigits) {
    AValue = static_cast<double>(mantissa) / kPow10[decimals];
    return p;
  }
  const char* fieldEnd = FindComma(p, AEnd);
  AValue = StrToFloatUS(std::string_view(start, static_cast<size_t>(fieldEnd - start)));
  return fieldEnd;
}

}  // namespace orv
