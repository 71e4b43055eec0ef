/*
 * Turns option text into checked numbers. Each public reader parses the whole text through Read,
 * which uses from_chars, then applies its range or set of allowed values. On any failure it throws
 * a usage error built by Expected that names the option, what it accepts and the text it got. The
 * readers share no state, so they may be called in any order.
 */
#include "cli/OptionValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "cli/Commands.h"

namespace orv::cli {

namespace {

[[noreturn]] void Expected(const std::string& AOption, const std::string& AWhat,
                           const std::string& AText) {
  throw EUsage(AOption + ": expected " + AWhat + ", got '" + AText + "'");
}

// The whole text as a number of type T; false for anything else.
template <typename T>
bool Read(const std::string& AText, T& AValue) {
  const char* end = AText.data() + AText.size();
  // from_chars ignores the locale and accepts no leading spaces or plus sign, so ' 5' and '+5' are
  // refused; a value too large for T gives result_out_of_range and is refused as well.
  const auto [stop, error] = std::from_chars(AText.data(), end, AValue);
  // Requiring stop to reach the end refuses trailing text such as '5x', and an empty text is
  // refused outright.
  return !AText.empty() && error == std::errc() && stop == end;
}

std::string Text(double AValue) {
  char buf[32];
  // %g keeps the range in the message short: 0.5 prints as 0.5, 10 as 10, and one million as
  // 1e+06.
  std::snprintf(buf, sizeof buf, "%g", AValue);
  return buf;
}

}  // namespace

std::int64_t ParseWhole(const std::string& AOption, const std::string& AText, std::int64_t AMin,
                        std::int64_t AMax) {
  std::int64_t n = 0;
  if (!Read(AText, n) || n < AMin || n > AMax)
    Expected(AOption, "a whole number from " + std::to_string(AMin) + " to " + std::to_string(AMax),
             AText);
  return n;
}

int WholeAtLeast(const std::string& AOption, const std::string& AText, int AMin) {
  int n = 0;
  if (!Read(AText, n) || n < AMin)
    Expected(AOption, "a whole number of at least " + std::to_string(AMin), AText);
  return n;
}

double NumberOption(const std::string& AOption, const std::string& AText, double AMin,
                    double AMax) {
  double v = 0;
  // isfinite refuses 'inf' and 'nan', which from_chars reads as doubles; with AMin 0 and AMax 10,
  // '10.5' passes parsing but fails the range.
  if (!Read(AText, v) || !std::isfinite(v) || v < AMin || v > AMax)
    Expected(AOption, "a number from " + Text(AMin) + " to " + Text(AMax), AText);
  return v;
}

int ChoiceOption(const std::string& AOption, const std::string& AText,
                 std::initializer_list<int> AAllowed) {
  int n = 0;
  if (Read(AText, n) && std::find(AAllowed.begin(), AAllowed.end(), n) != AAllowed.end()) return n;
  std::string list;
  for (const int* a = AAllowed.begin(); a != AAllowed.end(); ++a) {
    // For {5, 7, 9} the loop writes '5', then ', 7', then ' or 9', giving '5, 7 or 9'; a single
    // allowed value is written alone.
    if (a != AAllowed.begin()) list += a + 1 == AAllowed.end() ? " or " : ", ";
    list += std::to_string(*a);
  }
  // Expected never returns, so no return statement is needed after it.
  Expected(AOption, list, AText);
}

}  // namespace orv::cli
