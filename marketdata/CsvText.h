// Reading of the providers' comma-separated price texts: lines, fields and
// numbers, independent of the user's locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A number written with a decimal point and no thousands separators, with
// optional blanks around it, an optional sign and an optional exponent.
// Anything else (including an empty text, "inf" and "nan") yields NaN.
double StrToFloatUS(std::string_view AText);

// The fast reading of the usual price and volume text: digits with at most
// one decimal point ("123.4567", ".5", "7."), at most 15 digits in all, read
// from p up to the first other character. Answers where it stopped, or
// nullptr when there is no such number at p; the value is correctly rounded.
const char* ReadPlainDecimal(const char* p, const char* AEnd, double& AValue);

// Splits a document at line feeds. A carriage return before the line feed is
// dropped; a final line feed does not open another line, so an empty text
// has no line. The views point into AText.
void SplitLines(std::string_view AText, std::vector<std::string_view>& ALines);

// Splits one line at commas. A field enclosed in double quotes is unquoted
// (a comma inside the quotes belongs to the field); an empty line has no field.
void SplitFields(std::string_view ALine, std::vector<std::string_view>& AFields);

// As SplitFields, but stops after AMaxFields fields: a line with more fields
// gives exactly AMaxFields, the rest of it unread.
void SplitFieldsUpTo(std::string_view ALine, size_t AMaxFields,
                     std::vector<std::string_view>& AFields);

// True when the line holds the text "null" anywhere (Yahoo's mark for a day
// without data).
inline bool ContainsNull(std::string_view ALine) {
  return ALine.find("null") != std::string_view::npos;
}

// Formats like the picture "#.##" (ALeadingZero false) or "0.#####" (true):
// at most ADecimals decimals, no trailing zeros, always a decimal point.
std::string FormatFloatPicture(double AValue, int ADecimals, bool ALeadingZero);

}  // namespace orv
