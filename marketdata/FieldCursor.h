// TFieldCursor: reads the comma-separated fields of one line in order,
// without building a list, for the inner loops of the price parsers. Gives
// the same fields and numbers as SplitFields and StrToFloatUS; a caller hands
// a field that starts with a double quote to SplitFields instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv {

// The first comma at or after p, or AEnd.
const char* FindComma(const char* p, const char* AEnd);
// Reads the field at p as StrToFloatUS would and answers the field's end.
const char* ReadNumberField(const char* p, const char* AEnd, double& AValue);
// The end of the field at p when it is digits with at most one point (at
// least one digit), else null.
const char* PlainNumberFieldEnd(const char* p, const char* AEnd);

class TFieldCursor {
 public:
  explicit TFieldCursor(std::string_view ALine)
      : FNext(ALine.data()), FEnd(ALine.data() + ALine.size()), FDone(ALine.empty()) {}

  // True when the line has no further field.
  bool Done() const { return FDone; }
  // True when the next field opens with a double quote.
  bool Quoted() const { return !FDone && FNext < FEnd && *FNext == '"'; }
  // True when the next field is empty.
  bool Empty() const { return FNext == FEnd || *FNext == ','; }

  std::string_view Text() {
    const char* start = FNext;
    Advance(FindComma(FNext, FEnd));
    return std::string_view(start, static_cast<size_t>(FLast - start));
  }
  double Number() {
    double value;
    Advance(ReadNumberField(FNext, FEnd, value));
    return value;
  }
  void Skip() { Advance(FindComma(FNext, FEnd)); }
  // Passes a field of plain decimal digits without converting it (a column
  // that is only checked); false, without moving, for any other field.
  bool SkipPlainNumber() {
    const char* end = PlainNumberFieldEnd(FNext, FEnd);
    if (!end) return false;
    Advance(end);
    return true;
  }

 private:
  void Advance(const char* AFieldEnd) {
    FLast = AFieldEnd;
    if (AFieldEnd >= FEnd)
      FDone = true;
    else
      FNext = AFieldEnd + 1;
  }

  const char* FNext;
  const char* FEnd;
  const char* FLast = nullptr;
  bool FDone;
};

// The fields of a line of at most 63 bytes, found from three bit masks over
// its bytes (digits, points, commas) instead of byte by byte: the inner loop
// of the price-file parser, where a row is some 50 bytes of plain numbers.
// Reads 64 bytes at the line's start, and up to 8 past its end, which must
// all be readable. Inline throughout: a row calls it a dozen times.
class TPlainLine {
 public:
  static constexpr int MaxLength = 63;
  // The bytes that must be readable from the line's start.
  static constexpr int Readable = 80;

  [[gnu::always_inline]] TPlainLine(const char* ALine, int ALength)
      : FLine(ALine), FLength(ALength) {
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i point = _mm_set1_epi8('.');
    const __m128i comma = _mm_set1_epi8(',');
    for (int k = 0; k < 4; ++k) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ALine + 16 * k));
      const __m128i d = _mm_sub_epi8(c, zero);
      // Unsigned d <= 9: the byte is a digit.
      const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
      FDigits |= Mask(digit) << (16 * k);
      FPoints |= Mask(_mm_cmpeq_epi8(c, point)) << (16 * k);
      FCommas |= Mask(_mm_cmpeq_epi8(c, comma)) << (16 * k);
    }
#else
    for (int i = 0; i < ALength; ++i) {
      const char c = ALine[i];
      if (static_cast<unsigned char>(c - '0') <= 9) FDigits |= 1ull << i;
      if (c == '.') FPoints |= 1ull << i;
      if (c == ',') FCommas |= 1ull << i;
    }
#endif
    FCommas &= Bits(0, ALength);
  }

  // The ends of the first ACount fields (a comma, or the line's end for
  // the last field); false when the line has fewer fields.
  [[gnu::always_inline]] bool Ends(int* AEnds, int ACount) const {
    std::uint64_t commas = FCommas;
    for (int i = 0; i < ACount - 1; ++i) {
      if (!commas) return false;
      AEnds[i] = __builtin_ctzll(commas);
      commas &= commas - 1;
    }
    AEnds[ACount - 1] = commas ? __builtin_ctzll(commas) : FLength;
    return true;
  }
  // True when the N fields from AStart, ending at AEnds[0..N-1] (as Ends
  // gives them), each pass PlainNumber.
  template <std::size_t N>
  [[gnu::always_inline]] bool PlainNumbers(int AStart, const int* AEnds) const {
    if (Bits(AStart, AEnds[N - 1]) & ~(FDigits | FPoints | FCommas)) return false;
    for (std::size_t i = 0; i < N; ++i) {
      const std::uint64_t field = Bits(i ? AEnds[i - 1] + 1 : AStart, AEnds[i]);
      const std::uint64_t points = FPoints & field;
      if ((points & (points - 1)) != 0 || (FDigits & field) == 0) return false;
    }
    return true;
  }
  // True when [AStart, AEnd) is digits with at most one point, at least one
  // digit (what TFieldCursor::SkipPlainNumber passes).
  [[gnu::always_inline]] bool PlainNumber(int AStart, int AEnd) const {
    const std::uint64_t field = Bits(AStart, AEnd);
    const std::uint64_t points = FPoints & field;
    return (field & ~(FDigits | FPoints)) == 0 && (points & (points - 1)) == 0 &&
           (FDigits & field) != 0;
  }
  // The plain number in [AStart, AEnd) as ReadPlainDecimal reads it; false
  // for anything else, or more than 15 digits.
  [[gnu::always_inline]] bool Number(int AStart, int AEnd, double& AValue) const {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static constexpr std::uint64_t kScale[] = {1,
                                               10,
                                               100,
                                               1000,
                                               10000,
                                               100000,
                                               1000000,
                                               10000000,
                                               100000000,
                                               1000000000,
                                               10000000000,
                                               100000000000,
                                               1000000000000,
                                               10000000000000,
                                               100000000000000,
                                               1000000000000000};
    if (!PlainNumber(AStart, AEnd)) return false;
    const std::uint64_t points = FPoints & Bits(AStart, AEnd);
    const int point = points ? __builtin_ctzll(points) : AEnd;
    if (AEnd - AStart - (points ? 1 : 0) > 15) return false;
    const int decimals = points ? AEnd - point - 1 : 0;
    const std::uint64_t whole = Digits(FLine + AStart, point - AStart);
    // A whole number needs no division (the slowest step here).
    if (!decimals) {
      AValue = static_cast<double>(whole);
      return true;
    }
    const std::uint64_t mantissa = whole * kScale[decimals] + Digits(FLine + point + 1, decimals);
    AValue = static_cast<double>(mantissa) / kPow10[decimals];
    return true;
  }
  // Year, month and day of a date in [AStart, AEnd) of one of the two forms
  // TDateTextReader reads at once, "yyyy?mm?dd" and "yyyymmdd"; false for
  // any other text.
  [[gnu::always_inline]] bool PlainDate(int AStart, int AEnd, int& AYear, int& AMonth,
                                        int& ADay) const {
    const std::uint64_t digits = FDigits >> AStart;
    const char* p = FLine + AStart;
    const auto two = [p](int i) { return (p[i] - '0') * 10 + (p[i + 1] - '0'); };
    if (AEnd - AStart == 10 && (digits & 0x36F) == 0x36F) {
      AYear = two(0) * 100 + two(2);
      AMonth = two(5);
      ADay = two(8);
      return true;
    }
    if (AEnd - AStart == 8 && (digits & 0xFF) == 0xFF) {
      AYear = two(0) * 100 + two(2);
      AMonth = two(4);
      ADay = two(6);
      return true;
    }
    return false;
  }
  std::string_view Text(int AStart, int AEnd) const {
    return std::string_view(FLine + AStart, static_cast<size_t>(AEnd - AStart));
  }

 private:
  // Bits AStart up to AEnd (excluded) set; 0 <= AStart <= AEnd <= 63.
  static std::uint64_t Bits(int AStart, int AEnd) { return (1ull << AEnd) - (1ull << AStart); }
  // The value of the ACount (at most 15) digits at p.
  [[gnu::always_inline]] static std::uint64_t Digits(const char* p, int ACount) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (ACount > 8) return Eight(p, ACount - 8) * 100000000u + Eight(p + ACount - 8, 8);
    return ACount ? Eight(p, ACount) : 0;
#else
    std::uint64_t value = 0;
    for (int i = 0; i < ACount; ++i) value = value * 10 + static_cast<unsigned>(p[i] - '0');
    return value;
#endif
  }
  // The value of the ACount (1 to 8) digits at p, from one 8-byte word: the
  // bytes past the digits are shifted out, then neighbouring digits are
  // joined into pairs, the pairs into fours and the fours into the whole.
  [[gnu::always_inline]] static std::uint64_t Eight(const char* p, int ACount) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    word = (word & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - ACount));
    word = (word * (10 * 256 + 1)) >> 8;
    word = ((word & 0x00FF00FF00FF00FFull) * (100 * 65536 + 1)) >> 16;
    return ((word & 0x0000FFFF0000FFFFull) * (10000ull * 4294967296ull + 1)) >> 32;
  }
#if defined(__SSE2__)
  static std::uint64_t Mask(__m128i ABytes) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(ABytes)));
  }
#endif

  const char* FLine;
  int FLength;
  std::uint64_t FDigits = 0;
  std::uint64_t FPoints = 0;
  std::uint64_t FCommas = 0;  // only those inside the line
};
}  // namespace orv
