/*
 * Converts between calendar dates and the day-count date-time with Hinnant's day arithmetic, which
 * counts from 1 January 1970; UnixDateDelta shifts the result onto the 30 December 1899 origin.
 * Decoding first passes through WholeDay, which rejects values that are not finite or out of
 * range. Zone conversion uses the C library and answers its input unchanged when the value is out
 * of range or the library fails.
 */
#include "core/DateTime.h"

#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string>

namespace orv {

namespace {

// Proleptic Gregorian day count with 1 Jan 1970 = 0 (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Counts the year from March, so the leap day is the last day of its year; e.g. 1 March 2000
  // gives era 5, yoe 0, doy 0 and 730485 - 719468 = 11017 days.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // Inverse of DaysFromCivil; the era division rounds toward negative infinity, so negative day
  // counts still fall into the right 400-year era.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Date-time range of years 1..9999.
constexpr double MinDateTime = -693593.0;
constexpr double MaxDateTime = 2958466.0;  // exclusive: 1 Jan 10000

bool WholeDay(TDateTime x, std::int64_t& ADay) {
  // Truncation rounds toward zero, so the lower bound is checked once more after it; on success
  // ADay is a whole day within years 1..9999.
  if (!std::isfinite(x) || x <= MinDateTime - 1.0 || x >= MaxDateTime) return false;
  ADay = static_cast<std::int64_t>(std::trunc(x));
  return ADay >= static_cast<std::int64_t>(MinDateTime);
}

}  // namespace

bool IsLeapYear(int AYear) { return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0); }

int DaysInMonth(int AYear, int AMonth) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (AMonth < 1 || AMonth > 12) return 0;
  return kDays[AMonth - 1] + (AMonth == 2 && IsLeapYear(AYear) ? 1 : 0);
}

bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& AResult) {
  if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12) return false;
  if (ADay < 1 || ADay > DaysInMonth(AYear, AMonth)) return false;
  AResult = static_cast<double>(DaysFromCivil(AYear, AMonth, ADay)) + UnixDateDelta;
  return true;
}

TDateTime EncodeDate(int AYear, int AMonth, int ADay) {
  TDateTime r = 0;
  if (!TryEncodeDate(AYear, AMonth, ADay, r))
    throw std::invalid_argument("Invalid date: " + std::to_string(AYear) + "-" +
                                std::to_string(AMonth) + "-" + std::to_string(ADay));
  return r;
}

TDateTime EncodeTime(int AHour, int AMin, int ASec, int AMSec) {
  // E.g. 12:00:00.000 gives 43200000 / 86400000 = 0.5.
  return ((AHour * 3600.0 + AMin * 60.0 + ASec) * 1000.0 + AMSec) / (SecsPerDay * 1000.0);
}

bool TryDecodeDate(TDateTime ADateTime, int& AYear, int& AMonth, int& ADay) {
  std::int64_t day = 0;
  if (!WholeDay(ADateTime, day)) return false;
  CivilFromDays(day - static_cast<std::int64_t>(UnixDateDelta), AYear, AMonth, ADay);
  return true;
}

int DayOfWeek(TDateTime ADateTime) {
  std::int64_t day = 0;
  if (!WholeDay(ADateTime, day)) return 0;
  // 31 Dec 1899 (day 1) was a Sunday.
  return static_cast<int>(((day - 1) % 7 + 7) % 7) + 1;
}

int DayOfYear(TDateTime ADateTime) {
  int y = 0, m = 0, d = 0;
  if (!TryDecodeDate(ADateTime, y, m, d)) return 0;
  return static_cast<int>(DaysFromCivil(y, m, d) - DaysFromCivil(y, 1, 1)) + 1;
}

double TimeOf(TDateTime ADateTime) {
  if (!std::isfinite(ADateTime)) return 0;
  // fabs gives negative date-times a positive time of day: -1.25 answers 0.25.
  return std::fabs(ADateTime - std::trunc(ADateTime));
}

TDateTime NowUtc() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9) / SecsPerDay + UnixDateDelta;
}

TDateTime NowLocal() { return UtcToLocal(NowUtc()); }

TDateTime LocalToUtc(TDateTime ALocal) {
  if (!std::isfinite(ALocal) || ALocal < MinDateTime || ALocal >= MaxDateTime) return ALocal;
  ::tzset();  // TZ may have changed since the last call
  // Reads the local wall-clock fields as if they were UTC; mktime then reads the same fields as
  // local time, and the gap is the zone offset. In UTC+2, 12:00 local gives a gap of 7200 seconds,
  // so the result is 10:00 UTC.
  const double secs = std::floor((ALocal - UnixDateDelta) * SecsPerDay);
  const auto asUtc = static_cast<std::time_t>(secs);
  std::tm tm{};
  ::gmtime_r(&asUtc, &tm);
  tm.tm_isdst = -1;  // let the zone rules decide
  const std::time_t real = ::mktime(&tm);
  if (real == static_cast<std::time_t>(-1)) return ALocal;
  return ALocal - static_cast<double>(asUtc - real) / SecsPerDay;
}

TDateTime UtcToLocal(TDateTime AUtc) {
  if (!std::isfinite(AUtc) || AUtc < MinDateTime || AUtc >= MaxDateTime) return AUtc;
  ::tzset();
  const auto t = static_cast<std::time_t>(std::floor((AUtc - UnixDateDelta) * SecsPerDay));
  std::tm tm{};
  if (!::localtime_r(&t, &tm)) return AUtc;
  // tm_gmtoff is the offset east of UTC in seconds in force at that moment, so daylight saving is
  // included.
  return AUtc + static_cast<double>(tm.tm_gmtoff) / SecsPerDay;
}

}  // namespace orv
