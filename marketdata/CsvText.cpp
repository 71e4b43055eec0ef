#include "marketdata/CsvText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace orv {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

double StrToFloatUS(std::string_view AText) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const char* p = AText.data();
  const char* end = p + AText.size();
  while (p < end && IsBlank(*p)) ++p;
  while (end > p && IsBlank(end[-1])) --end;
  // One optional sign; from_chars itself takes only "-".
  const bool plus = p < end && *p == '+';
  if (plus) ++p;
  // from_chars also takes "inf" and "nan"; a number starts with a digit or a point.
  const char* first = (!plus && p < end && *p == '-') ? p + 1 : p;
  if (first >= end || !((*first >= '0' && *first <= '9') || *first == '.')) return kNaN;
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

void SplitFields(std::string_view ALine, std::vector<std::string_view>& AFields) {
  AFields.clear();
  if (ALine.empty()) return;
  const char* p = ALine.data();
  const char* end = p + ALine.size();
  for (;;) {
    if (p < end && *p == '"') {
      // Quoted: up to the closing quote; a doubled quote stays inside the field.
      const char* start = p + 1;
      const char* q = start;
      while (q < end && !(*q == '"' && !(q + 1 < end && q[1] == '"'))) q += (*q == '"') ? 2 : 1;
      AFields.emplace_back(start, static_cast<size_t>((q < end ? q : end) - start));
      const char* comma = q < end ? static_cast<const char*>(
                                        std::memchr(q, ',', static_cast<size_t>(end - q)))
                                  : nullptr;
      if (!comma) return;
      p = comma + 1;
    } else {
      const char* comma =
          static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
      if (!comma) {
        AFields.emplace_back(p, static_cast<size_t>(end - p));
        return;
      }
      AFields.emplace_back(p, static_cast<size_t>(comma - p));
      p = comma + 1;
    }
  }
}

std::string FormatFloatPicture(double AValue, int ADecimals, bool ALeadingZero) {
  if (std::isnan(AValue)) return "NAN";
  if (std::isinf(AValue)) return AValue > 0 ? "INF" : "-INF";
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", ADecimals, AValue);
  std::string s(buf);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  if (!ALeadingZero) {
    if (s == "0") return std::string();
    const size_t digit = s[0] == '-' ? 1 : 0;
    if (s.compare(digit, 2, "0.") == 0) s.erase(digit, 1);
  }
  return s;
}

}  // namespace orv
