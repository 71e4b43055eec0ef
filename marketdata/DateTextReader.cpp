/*
 * Turns the date text of a price line into a TTradeDate, handling the two plain forms from a
 * cached month and everything else through TTradeDate::YahooToDate. Both Read overloads share the
 * cache fields (FYear, FMonth, FFirst, FDays), so consecutive dates in one month cost one full
 * conversion for that month.
 */
#include "marketdata/DateTextReader.h"

#include "core/DateTime.h"

namespace orv {

namespace {

// The subtraction is unsigned, so a character below '0' wraps to a huge value and one `<= 9` test
// rejects every non-digit.
unsigned Digit(char c) { return static_cast<unsigned char>(c) - unsigned('0'); }

// AValue is written even when a character is not a digit, so callers must check the result before
// using the value.
bool TwoDigits(const char* p, int& AValue) {
  const unsigned a = Digit(p[0]), b = Digit(p[1]);
  AValue = static_cast<int>(a * 10 + b);
  return a <= 9 && b <= 9;
}

bool FourDigits(const char* p, int& AValue) {
  int high = 0, low = 0;
  // If the first pair fails, `&&` skips the second and AValue is meaningless. For "2024", high is
  // 20, low is 24 and the value is 2024.
  const bool ok = TwoDigits(p, high) && TwoDigits(p + 2, low);
  AValue = high * 100 + low;
  return ok;
}

// "yyyymmdd" of a year 0..9999, month and day 0..99.
std::string Compact(int AYear, int AMonth, int ADay) {
  std::string text(8, '0');
  // Writes the year digits right to left, so year 987 becomes "0987".
  for (int i = 3; i >= 0; --i, AYear /= 10)
    text[static_cast<size_t>(i)] = static_cast<char>('0' + AYear % 10);
  text[4] = static_cast<char>('0' + AMonth / 10);
  text[5] = static_cast<char>('0' + AMonth % 10);
  text[6] = static_cast<char>('0' + ADay / 10);
  text[7] = static_cast<char>('0' + ADay % 10);
  return text;
}

}  // namespace

bool TDateTextReader::Slow(std::string_view AText, TTradeDate& ADate) {
  FText.assign(AText);
  return TTradeDate::YahooToDate(ADate, FText);
}

bool TDateTextReader::Read(std::string_view AText, TTradeDate& ADate) {
  // Only the two plain forms take the short way: "yyyy?mm?dd" and "yyyymmdd".
  int year = 0, month = 0, day = 0;
  const char* p = AText.data();
  bool plain = false;
  // In the 10-character form, the separators at positions 4 and 7 are not checked; any character
  // passes.
  if (AText.size() == 10)
    plain = FourDigits(p, year) && TwoDigits(p + 5, month) && TwoDigits(p + 8, day);
  else if (AText.size() == 8)
    plain = FourDigits(p, year) && TwoDigits(p + 4, month) && TwoDigits(p + 6, day);
  if (!plain) return Slow(AText, ADate);
  return Read(AText, year, month, day, ADate);
}

bool TDateTextReader::Read(std::string_view AText, int AYear, int AMonth, int ADay,
                           TTradeDate& ADate) {
  // A new month resets FDays first, so a month that fails the test sends each of its dates to Slow
  // until the month changes.
  if (AYear != FYear || AMonth != FMonth) {
    FYear = AYear;
    FMonth = AMonth;
    FDays = 0;
    // The month is taken whole only when its first and last days are both
    // valid trade dates, as YahooToDate itself decides.
    TTradeDate first, last;
    if (AMonth >= 1 && AMonth <= 12 && TTradeDate::YahooToDate(first, Compact(AYear, AMonth, 1))) {
      const int days = DaysInMonth(AYear, AMonth);
      // This confirms the days run consecutively: for February 2024 (29 days), last minus first
      // must be 28.
      if (TTradeDate::YahooToDate(last, Compact(AYear, AMonth, days)) && last - first == days - 1) {
        FFirst = first;
        FDays = days;
      }
    }
  }
  if (FDays == 0) return Slow(AText, ADate);
  // Once the month is cached, an out-of-range day such as "2023-02-30" is refused here, leaving
  // ADate unchanged.
  if (ADay < 1 || ADay > FDays) return false;
  // Day 15 of the cached month is FFirst + 14.
  ADate = FFirst + static_cast<std::uint32_t>(ADay - 1);
  return true;
}

}  // namespace orv
