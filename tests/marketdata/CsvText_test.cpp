/*
 * Tests the text helpers used for downloaded CSV data. StrToFloatUS accepts only plain decimal
 * numbers with a point, whatever the C locale says. SplitLines breaks text at line feeds, dropping
 * a carriage return that stands just before one. TLinesBackward walks the same lines from the end
 * and must agree with SplitLines. SplitFields and SplitFieldsUpTo break a line at commas and strip
 * the surrounding quotes. FormatFloatPicture prints a rounded number with trailing zeros dropped.
 */
#include "marketdata/CsvText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "marketdata/LinesBackward.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

namespace orv {
namespace {

struct TNumberCase {
  const char* Text;
  // A NaN expectation must be tested with isnan, because NaN never compares equal, not even to
  // itself.
  double Expected;  // NaN: not a number
};

const double kNaN = std::nan("");

// Accepted forms are surrounding spaces, tabs and carriage returns, one sign, an exponent, and a
// point at either end. Thousands separators, decimal commas, inner spaces, doubled signs, hex, the
// words inf and nan, and an exponent that overflows all give NaN.
const TNumberCase kNumberCases[] = {
    {"1.5", 1.5},    {" 2.25 ", 2.25}, {"+3", 3},       {"-0.5", -0.5},    {"1e3", 1000},
    {"1E-2", 0.01},  {".5", 0.5},      {"5.", 5},       {"\t7\r", 7},      {"0", 0},
    {"", kNaN},      {"  ", kNaN},     {"1,5", kNaN},   {"1,000.5", kNaN}, {"abc", kNaN},
    {"1.5x", kNaN},  {"inf", kNaN},    {"nan", kNaN},   {"-inf", kNaN},    {"-", kNaN},
    {"+", kNaN},     {"--1", kNaN},    {"+-1", kNaN},   {"0x10", kNaN},    {"1e999", kNaN},
    {"1.2.3", kNaN}, {"null", kNaN},   {"1 000", kNaN},
};

void ExpectNumbers() {
  for (const auto& c : kNumberCases) {
    const double value = StrToFloatUS(c.Text);
    if (std::isnan(c.Expected))
      EXPECT_TRUE(std::isnan(value)) << "'" << c.Text << "' gave " << value;
    else
      EXPECT_DOUBLE_EQ(value, c.Expected) << "'" << c.Text << "'";
  }
}

TEST(CsvText, StrToFloatUSReadsOnlyPlainDecimalNumbers) { ExpectNumbers(); }

// A German locale reads "1,5" as a number with the C library; the parser must not.
TEST(CsvText, StrToFloatUSIgnoresTheLocale) {
  // Builds a German locale into a temporary folder and points LOCPATH at it. The test skips where
  // localedef is unavailable.
  orvtest::TTempDir dir;
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + dir.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "cannot build a German locale here";
  orvtest::TScopedEnv locpath("LOCPATH", dir.Path().string());
  // Puts back the C locale on every exit, skips included, so later tests are not run under the
  // German locale.
  struct TRestoreLocale {
    ~TRestoreLocale() { std::setlocale(LC_ALL, "C"); }
  } restore;
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "German locale not loadable";
  // Shows that the C library now reads a decimal comma, so the rerun cases really run under that
  // locale.
  EXPECT_EQ(std::strtod("1,5", nullptr), 1.5) << "the locale is in force";
  ExpectNumbers();
}

TEST(CsvText, SplitLinesAtLineFeeds) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Lines;
  };
  const TCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\n", {""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\n", {"a\rb"}},  // a lone carriage return is no line end
  };
  // The vector is reused across cases, so SplitLines must replace its contents. The views point
  // into each case's text.
  std::vector<std::string_view> lines;
  for (const auto& c : cases) {
    SplitLines(c.Text, lines);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.Lines) << c.Text;
  }
}

// Walking backwards gives the same lines as SplitLines, last first.
TEST(CsvText, LinesBackwardMatchSplitLines) {
  // The extra texts end in a bare carriage return or hold only blank lines, which is where a
  // backward walk is most likely to disagree.
  const char* texts[] = {"",     "a",   "a\n",  "a\r\nb\r\n", "\n", "a\n\nb",  "a\rb\n",
                         "\n\n", "a\r", "\r\n", "x,y\nz\n\n", "\r", "ab\ncd\r"};
  std::vector<std::string_view> lines;
  for (const char* text : texts) {
    SplitLines(text, lines);
    std::vector<std::string> backward;
    TLinesBackward walk(text);
    for (std::string_view line; walk.Next(line);)
      backward.insert(backward.begin(), std::string(line));
    EXPECT_EQ(backward, std::vector<std::string>(lines.begin(), lines.end())) << text;
    EXPECT_EQ(TLinesBackward::HasTwoLines(text), lines.size() >= 2) << text;
  }
}

TEST(CsvText, SplitFieldsAtCommasAndUnquotes) {
  struct TCase {
    const char* Line;
    std::vector<std::string> Fields;
  };
  const TCase cases[] = {
      {"", {}},
      {"a,b", {"a", "b"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {"\"x,y\",z", {"x,y", "z"}},
      {"\"2014-01-02\",\"1.5\"", {"2014-01-02", "1.5"}},
      {"\"a\"\"b\",c", {"a\"\"b", "c"}},
      {"\"abc", {"abc"}},
      {"\"\",1", {"", "1"}},
  };
  std::vector<std::string_view> fields;
  for (const auto& c : cases) {
    SplitFields(c.Line, fields);
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), c.Fields) << c.Line;
  }
}

TEST(CsvText, SplitFieldsUpToStopsAfterTheLimit) {
  struct TCase {
    const char* Line;
    size_t Max;
    std::vector<std::string> Fields;
  };
  const TCase cases[] = {
      {"a,b,c,d", 2, {"a", "b"}},
      {"a,b", 2, {"a", "b"}},
      {"a,", 2, {"a", ""}},
      {"a", 2, {"a"}},
      {"\"x,y\",z,w", 2, {"x,y", "z"}},
      {"2014-06-09,92.699997,93.879997,91.75,93.699997,87.878624,75415000,AAPL",
       7,
       {"2014-06-09", "92.699997", "93.879997", "91.75", "93.699997", "87.878624", "75415000"}},
      {"a,b", 0, {}},
  };
  std::vector<std::string_view> fields;
  for (const auto& c : cases) {
    SplitFieldsUpTo(c.Line, c.Max, fields);
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), c.Fields) << c.Line;
  }
}

TEST(CsvText, FormatFloatPicture) {
  struct TCase {
    double Value;
    int Decimals;
    bool LeadingZero;
    const char* Expected;
  };
  const TCase cases[] = {
      {12.346, 2, false, "12.35"}, {0.5, 2, false, ".5"},
      {0, 2, false, ""},           {-0.25, 2, false, "-.25"},
      {3, 2, false, "3"},          {0.001, 2, false, ""},
      {0.5, 5, true, "0.5"},       {2, 5, true, "2"},
      {0, 5, true, "0"},           {0.142857142, 5, true, "0.14286"},
      {kNaN, 2, false, "NAN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloatPicture(c.Value, c.Decimals, c.LeadingZero), c.Expected) << c.Value;
}

}  // namespace
}  // namespace orv
