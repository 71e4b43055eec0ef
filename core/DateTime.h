// The floating-point date-time value the program exchanges with the database:
// whole days since 30 December 1899, the fraction is the time of day.
//
// Free helpers for calendar arithmetic on it and for the local time zone
// (the zone of the TZ environment variable, read on every call).
#pragma once

#include <cstdint>

namespace orv {

using TDateTime = double;

// 1 January 1970 as a date-time.
inline constexpr TDateTime UnixDateDelta = 25569.0;
inline constexpr double SecsPerDay = 86400.0;

bool IsLeapYear(int AYear);
int DaysInMonth(int AYear, int AMonth);

// Days since 30 Dec 1899 of a calendar date; false (AResult unchanged) unless
// year 1..9999, month 1..12 and the day exists in that month.
bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& AResult);
// As TryEncodeDate, but throws std::invalid_argument for an impossible date.
TDateTime EncodeDate(int AYear, int AMonth, int ADay);
// Time of day as a fraction of a day.
TDateTime EncodeTime(int AHour, int AMin, int ASec, int AMSec = 0);

// Calendar date of the whole day of ADateTime (negative values count back from
// 30 Dec 1899). False for values that are not finite or outside years 1..9999.
bool TryDecodeDate(TDateTime ADateTime, int& AYear, int& AMonth, int& ADay);
// Day of the week with Sunday = 1 ... Saturday = 7.
int DayOfWeek(TDateTime ADateTime);
// Day of the year, 1 for 1 January.
int DayOfYear(TDateTime ADateTime);
// The time of day, 0 <= fraction < 1.
double TimeOf(TDateTime ADateTime);

// The clock as local time, and conversions between local time and UTC with the
// local zone's offset in force at that moment.
TDateTime NowLocal();
TDateTime NowUtc();
TDateTime LocalToUtc(TDateTime ALocal);
TDateTime UtcToLocal(TDateTime AUtc);

}  // namespace orv
