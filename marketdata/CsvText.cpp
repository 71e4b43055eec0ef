#include "marketdata/CsvText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "marketdata/FieldCursor.h"

namespace orv {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// Up to 15 digits the digits as an integer divided by an exact power of ten
// is the correctly rounded value, the same as from_chars gives, only faster.
const char* ReadPlainDecimal(const char* p, const char* AEnd, double& AValue) {
  static constexpr int kMaxDigits = 15;
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* start = p;
  std::uint64_t mantissa = 0;  // wraps only beyond 19 digits, which are refused below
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
  if (digits == 0 || digits > kMaxDigits) return nullptr;
  AValue = static_cast<double>(mantissa) / kPow10[decimals];
  return p;
}

double StrToFloatUS(std::string_view AText) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const char* p = AText.data();
  const char* end = p + AText.size();
  while (p < end && IsBlank(*p)) ++p;
  while (end > p && IsBlank(end[-1])) --end;
  // One optional sign; from_chars itself takes only "-".
  const bool plus = p < end && *p == '+';
  if (plus) ++p;
  const bool minus = !plus && p < end && *p == '-';
  const char* first = minus ? p + 1 : p;
  // from_chars also takes "inf" and "nan"; a number starts with a digit or a point.
  if (first >= end || !((*first >= '0' && *first <= '9') || *first == '.')) return kNaN;
  if (double value; ReadPlainDecimal(first, end, value) == end) return minus ? -value : value;
  double value = 0;
  auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end) return kNaN;
  return value;
}

void SplitLines(std::string_view AText, std::vector<std::string_view>& ALines) {
  ALines.clear();
  const char* p = AText.data();
  const char* end = p + AText.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = lf ? lf : end;
    const char* lineEnd = (stop > p && stop[-1] == '\r') ? stop - 1 : stop;
    ALines.emplace_back(p, static_cast<size_t>(lineEnd - p));
    if (!lf) break;
    p = lf + 1;
  }
}

void SplitFieldsUpTo(std::string_view ALine, size_t AMaxFields,
                     std::vector<std::string_view>& AFields) {
  AFields.clear();
  if (ALine.empty() || AMaxFields == 0) return;
  const char* p = ALine.data();
  const char* end = p + ALine.size();
  for (;;) {
    const char* start = p;
    if (p < end && *p == '"') {
      // Quoted: up to the closing quote; a doubled quote stays inside the field.
      const char* q = ++start;
      while (q < end && !(*q == '"' && !(q + 1 < end && q[1] == '"'))) q += (*q == '"') ? 2 : 1;
      AFields.emplace_back(start, static_cast<size_t>((q < end ? q : end) - start));
      p = FindComma(q, end);
    } else {
      p = FindComma(p, end);
      AFields.emplace_back(start, static_cast<size_t>(p - start));
    }
    if (p >= end || AFields.size() == AMaxFields) return;
    ++p;
  }
}

void SplitFields(std::string_view ALine, std::vector<std::string_view>& AFields) {
  SplitFieldsUpTo(ALine, static_cast<size_t>(-1), AFields);
}

std::string FormatFloatPicture(double AValue, int ADecimals, bool ALeadingZero) {
  if (std::isnan(AValue)) return "NAN";
  if (std::isinf(AValue)) return AValue > 0 ? "INF" : "-INF";
  char buf[400];
  const int n = std::snprintf(buf, sizeof buf, "%.*f", ADecimals, AValue);
  std::string_view text(buf, n > 0 ? static_cast<size_t>(n) : 0);
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  if (text == "-0") text = "0";
  if (ALeadingZero) return std::string(text);
  // "#.##": no digit before the point when the whole part is zero.
  if (text == "0") return std::string();
  const bool minus = text.front() == '-';
  if (minus) text.remove_prefix(1);
  if (text.starts_with("0.")) text.remove_prefix(1);
  return (minus ? "-" : "") + std::string(text);
}

}  // namespace orv
