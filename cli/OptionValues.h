// The numbers given to command-line options, read alike by every command: the
// whole text must be the number (with a decimal point, whatever the locale),
// and anything else is a usage error naming the option, what it takes and
// what it got: "--hp: expected a whole number from 1 to 52, got 'x'".
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace orv::cli {

std::int64_t ParseWhole(const std::string& AOption, const std::string& AText, std::int64_t AMin,
                        std::int64_t AMax);

// A whole number from AMin to AMax.
template <std::integral I>
I WholeOption(const std::string& AOption, const std::string& AText, I AMin, I AMax) {
  return static_cast<I>(ParseWhole(AOption, AText, AMin, AMax));
}

// A whole number of at least AMin ("expected a whole number of at least 5").
int WholeAtLeast(const std::string& AOption, const std::string& AText, int AMin);

// A number from AMin to AMax ("expected a number from 0 to 10").
double NumberOption(const std::string& AOption, const std::string& AText, double AMin, double AMax);

// One of the given whole numbers ("expected 5, 7 or 9").
int ChoiceOption(const std::string& AOption, const std::string& AText,
                 std::initializer_list<int> AAllowed);

}  // namespace orv::cli
