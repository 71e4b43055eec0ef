/*
 * Checks TTradeDate, a 16-bit count of days from Monday 18 Dec 1961, and the calendar helpers it
 * uses: conversion from date values, weeks and weekdays, wrapping arithmetic, text and Yahoo date
 * forms, Unix times, the US daylight saving rule and conversions between local and US Eastern
 * time. Tests that read the local zone pin TZ with ScopedTZ to POSIX rule strings.
 */
#include "core/TradeDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace orv {
namespace {

// A date value plus a time of day as a fraction of a day.
TDateTime At(int y, int m, int d, int hh = 0, int mm = 0) {
  return EncodeDate(y, m, d) + EncodeTime(hh, mm, 0);
}

TTradeDate TD(int y, int m, int d) { return TTradeDate::FromDate(EncodeDate(y, m, d)); }

// Pins TZ for one test and restores the previous zone afterwards.
class ScopedTZ {
 public:
  // Keeps the previous TZ, if any, so the destructor can restore or unset it; tzset after each
  // change makes the C library reread TZ for later local time conversions.
  explicit ScopedTZ(const char* AZone) {
    if (const char* old = std::getenv("TZ")) FOld = old;
    ::setenv("TZ", AZone, 1);
    ::tzset();
  }
  ~ScopedTZ() {
    if (FOld)
      ::setenv("TZ", FOld->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> FOld;
};

// POSIX rule strings need no zone database on the machine.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// Days counts whole days from 22633 and drops the time: 22634.75 gives 1. Dates before the origin,
// NaN and infinity give 0, and counts wrap modulo 65536, so origin + 65537.5 gives 1.
TEST(TradeDate, FromDateTimeAtAndAroundTheOrigin) {
  struct Case {
    double x;
    int days;
  } cases[] = {
      {22633.0, 0},
      {22633.99, 0},
      {22634.0, 1},
      {22634.75, 1},
      {22632.999, 0},
      {0.0, 0},
      {-3.5, 0},
      {22633.0 + 65535, 65535},
      {22633.0 + 65536, 0},
      {22633.0 + 65537.5, 1},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(TTradeDate::FromDate(c.x).Days, c.days);
    // Starting from 77 shows that AsDate(x) overwrites Days in each case, including the 0 results.
    TTradeDate t(77);
    t.AsDate(c.x);
    EXPECT_EQ(t.Days, c.days);
  }
  EXPECT_EQ(TTradeDate::HistoryStart(), 22633.0);
  // Day 0, the origin itself, is not a valid trade date.
  EXPECT_FALSE(TTradeDate::FromDate(22633).IsValid());
  EXPECT_TRUE(TTradeDate::FromDate(22634).IsValid());
  EXPECT_EQ(TTradeDate(1).AsDate(), 22634.0);
  EXPECT_EQ(TD(1961, 12, 18).Days, 0);
}

// WeekDay runs from 1 for Monday to 7 for Sunday; Saturday and Sunday belong to the next week in
// PortfolioStartWeek and are not working days.
TEST(TradeDate, WeeksAndWeekdays) {
  struct Case {
    TTradeDate date;
    int week, weekDay, startWeek;
    bool working;
  } cases[] = {
      {TD(1961, 12, 18), 0, 1, 0, true},   // the origin, a Monday
      {TD(1961, 12, 19), 0, 2, 0, true},   // Days 1
      {TD(1961, 12, 22), 0, 5, 0, true},   // Friday: same week
      {TD(1961, 12, 23), 0, 6, 1, false},  // Saturday: next week
      {TD(1961, 12, 24), 0, 7, 1, false},  // Sunday: next week
      {TD(1961, 12, 25), 1, 1, 1, true},        {TD(2021, 1, 13), 3082, 3, 3082, true},
      {TTradeDate(65535), 9362, 2, 9362, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.AsDateString());
    EXPECT_EQ(c.date.Week(), c.week);
    EXPECT_EQ(c.date.WeekDay(), c.weekDay);
    EXPECT_EQ(c.date.PortfolioStartWeek(), c.startWeek);
    EXPECT_EQ(c.date.IsWorkingday(), c.working);
    std::uint16_t w = 0;
    TWeekDay d = 0;
    c.date.WeekAndDay(w, d);
    EXPECT_EQ(w, c.week);
    EXPECT_EQ(d, c.weekDay);
    // Date(week, day) rebuilds the date from its parts; DayOfWeek counts Sunday as 1, hence
    // weekDay % 7 + 1, so Monday 1 maps to 2.
    EXPECT_EQ(TTradeDate::Date(w, d), c.date);
    // Weekday and calendar agree (DayOfWeek: Sunday = 1).
    EXPECT_EQ(DayOfWeek(c.date.AsDate()), c.weekDay % 7 + 1);
  }
  // Week 1 day 5 is Days 7 + 5 - 1 = 11, eleven days after 18 Dec: Friday 29 Dec 1961.
  EXPECT_EQ(TTradeDate::Date(1, 5), TD(1961, 12, 29));
  EXPECT_EQ(TTradeDate::Date(1, 5 | 0x80), TD(1961, 12, 29));  // only the low seven bits
}

TEST(TradeDate, ArithmeticWrapsAndComparesUnsigned) {
  // Days is 16-bit unsigned, so adding and subtracting wrap around 65536, while the difference of
  // two dates is a signed int.
  EXPECT_EQ((TTradeDate(65535) + 1).Days, 0);
  EXPECT_EQ((TTradeDate(0) - 1).Days, 65535);
  EXPECT_EQ((TTradeDate(10) + 65536u).Days, 10);
  EXPECT_EQ((TTradeDate(10) + 7).Days, 17);
  EXPECT_EQ(TTradeDate(10) - TTradeDate(20), -10);
  EXPECT_EQ(TTradeDate(65535) - TTradeDate(0), 65535);
  EXPECT_GT(TTradeDate(65535), TTradeDate(1));
  EXPECT_LE(TTradeDate(3), TTradeDate(3));
  EXPECT_NE(TTradeDate(3), TTradeDate(4));
  TTradeDate t(5);
  t += 2;
  t -= 10;
  EXPECT_EQ(t.Days, 65533);
  // 70000 wraps to 4464.
  EXPECT_EQ(TTradeDate(70000).Days, 70000 - 65536);
}

TEST(TradeDate, Year) {
  // Year adds the day of the year over 366 for every year, so 31 Dec 2021, day 365, gives 2021 +
  // 365/366 and a leap year's last day gives a whole year.
  EXPECT_DOUBLE_EQ(TD(2021, 12, 31).Year(), 2021 + 365.0 / 366.0);
  EXPECT_DOUBLE_EQ(TD(2021, 1, 1).Year(), 2021 + 1.0 / 366.0);
  EXPECT_DOUBLE_EQ(TD(2020, 12, 31).Year(), 2020 + 366.0 / 366.0);
}

TEST(TradeDate, TextForms) {
  EXPECT_EQ(TTradeDate(0).AsDateString(), "18 Dec 1961");
  EXPECT_EQ(TD(2000, 1, 3).AsDateString(), "3 Jan 2000");
  EXPECT_EQ(TD(2021, 9, 30).AsDateString(), "30 Sep 2021");
  EXPECT_EQ(TTradeDate::DateString(At(2021, 5, 7, 23, 59)), "7 May 2021");
  // Date value 0 is 30 Dec 1899; NaN gives an empty string.
  EXPECT_EQ(TTradeDate::DateString(0), "30 Dec 1899");
  EXPECT_EQ(TTradeDate::DateString(std::nan("")), "");
  // The Yahoo form is YYYYMMDD with zero padding.
  EXPECT_EQ(TTradeDate(0).AsYahooDateString(), "19611218");
  EXPECT_EQ(TD(2021, 12, 31).AsYahooDateString(), "20211231");
  EXPECT_EQ(TD(2000, 3, 4).AsYahooDateString(), "20000304");
}

// YahooToDate takes eight digits or the same with - or / between parts, after leading whitespace,
// and ignores what follows; dates outside 18 Dec 1961 to 23 May 2141, nonexistent days and short
// fields fail.
TEST(TradeDate, YahooToDate) {
  const TTradeDate kUnchanged(4242);
  struct Case {
    const char* text;
    std::optional<TTradeDate> date;  // nullopt: false, date unchanged
  } cases[] = {
      {"20211231", TD(2021, 12, 31)},
      {"2021-12-31", TD(2021, 12, 31)},
      {"2021/12/31", TD(2021, 12, 31)},
      {"  \t\r\n20211231", TD(2021, 12, 31)},         // leading blanks and controls
      {"2021-12-31,170.33,171.5", TD(2021, 12, 31)},  // the rest of a CSV line
      {"19611218", TTradeDate(0)},                    // the origin itself
      {"21410523", TTradeDate(65535)},                // the last representable day
      {"21410524", std::nullopt},                     // would wrap around
      {"1950-01-03", std::nullopt},
      {"19611217", std::nullopt},
      {"20210229", std::nullopt},
      {"20211301", std::nullopt},
      {"2021-1-05", std::nullopt},
      {"2021-12-3x", std::nullopt},
      {"abcd1231", std::nullopt},
      {"-0211231", std::nullopt},
      {"2021", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TTradeDate d = kUnchanged;
    EXPECT_EQ(TTradeDate::YahooToDate(d, c.text), c.date.has_value());
    // On failure the date passed in keeps its old value.
    EXPECT_EQ(d, c.date.value_or(kUnchanged));
  }
}

// Day, three-letter month in any case, and four-digit year, split by the given separator; any
// failure returns a default TTradeDate.
TEST(TradeDate, DateStringToDate) {
  struct Case {
    const char* text;
    char sep;
    TTradeDate date;
  } cases[] = {
      {"3 jan 2000", ' ', TD(2000, 1, 3)},
      {"3 JAN 2000", ' ', TD(2000, 1, 3)},
      {"3 Jan 2000", ' ', TD(2000, 1, 3)},
      {"31-Dec-2021", '-', TD(2021, 12, 31)},
      {"18 Dec 1961", ' ', TTradeDate(0)},
      {"23 May 2141", ' ', TTradeDate(65535)},
      {"24 May 2141", ' ', TTradeDate()},  // beyond the last day
      {"17 Dec 1961", ' ', TTradeDate()},  // before the origin
      {"3 Jan 1950", ' ', TTradeDate()},
      {"3 jan", ' ', TTradeDate()},  // no second separator
      {"3", ' ', TTradeDate()},
      {"", ' ', TTradeDate()},
      {"x Jan 2000", ' ', TTradeDate()},
      {" 3 Jan 2000", ' ', TTradeDate()},  // empty day
      {"3 Jam 2000", ' ', TTradeDate()},
      {"3 January 2000", ' ', TTradeDate()},
      {"3 Jan 2000x", ' ', TTradeDate()},
      {"3 Jan  2000", ' ', TTradeDate()},  // year text " 2000"
      {"31 Feb 2000", ' ', TTradeDate()},
      {"3-Jan-2000", ' ', TTradeDate()},  // wrong separator
      {"99999999999 Jan 2000", ' ', TTradeDate()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TTradeDate::DateStringToDate(c.text, c.sep), c.date);
  }
  // The text form reads back.
  for (int days : {0, 1, 12345, 30000, 65535}) {
    const TTradeDate d(days);
    EXPECT_EQ(TTradeDate::DateStringToDate(d.AsDateString(), ' '), d);
  }
}

TEST(TradeDate, UnixTime) {
  // DateToUnix gives the day at 22:00 UTC: 79200 seconds is 22 hours, and the time of day is
  // dropped.
  EXPECT_EQ(TTradeDate::DateToUnix(EncodeDate(1970, 1, 1)), 79200);
  EXPECT_EQ(TTradeDate::DateToUnix(At(1970, 1, 1, 23, 30)), 79200);  // the day, not the time
  EXPECT_EQ(TTradeDate::DateToUnix(EncodeDate(1970, 1, 2)), 79200 + 86400);
  // Days before 1970 give negative seconds.
  EXPECT_EQ(TTradeDate::DateToUnix(EncodeDate(1961, 12, 18)), -253591200);
  EXPECT_EQ(TD(2021, 12, 31).GetUnixTime(), "1640988000");  // 2021-12-31 22:00 UTC
}

// DST runs from 2:00 on the second Sunday of March to 2:00 on the first Sunday of November; 14 Mar
// and 7 Nov 2021 are those Sundays.
TEST(TradeDate, DaylightSavingRule2021) {
  struct Case {
    TDateTime x;
    int dst;
  } cases[] = {
      {At(2021, 1, 15, 12), 0},
      {At(2021, 3, 7, 3), 0},    // first Sunday of March
      {At(2021, 3, 13, 23), 0},  // Saturday before
      {At(2021, 3, 14, 1, 59), 0},
      {At(2021, 3, 14, 2, 0), 1},
      {At(2021, 3, 15, 0), 1},
      {At(2021, 7, 4, 12), 1},
      {At(2021, 11, 1, 12), 1},  // a Monday before the first Sunday
      {At(2021, 11, 6, 23, 59), 1},
      {At(2021, 11, 7, 1, 59), 1},
      {At(2021, 11, 7, 2, 0), 0},
      {At(2021, 11, 8, 0), 0},
      {At(2021, 12, 31, 12), 0},
      {At(2020, 11, 1, 1, 0), 1},  // 2020: the first Sunday is the 1st
      {At(2020, 11, 2, 1, 0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TTradeDate::DateString(c.x) + " " + std::to_string(TimeOf(c.x) * 24));
    EXPECT_EQ(EST_DST(c.x), c.dst);
  }
}

// Eastern time is 5 hours behind UTC in winter and 4 in summer; Berlin is 6 hours ahead of New
// York, except between 14 and 28 Mar 2021 when only the US is on summer time and the gap is 5.
TEST(TradeDate, LocalTimeAndEasternTime) {
  struct Case {
    const char* zone;
    TDateTime local;
    TDateTime eastern;
  } cases[] = {
      {"UTC", At(2021, 1, 13, 14), At(2021, 1, 13, 9)},
      {"UTC", At(2021, 7, 13, 13), At(2021, 7, 13, 9)},
      {"UTC", At(2021, 1, 13, 2), At(2021, 1, 12, 21)},
      {kNewYork, At(2021, 1, 13, 9), At(2021, 1, 13, 9)},
      {kNewYork, At(2021, 7, 13, 9), At(2021, 7, 13, 9)},
      {kBerlin, At(2021, 1, 13, 15), At(2021, 1, 13, 9)},
      {kBerlin, At(2021, 7, 13, 15), At(2021, 7, 13, 9)},
      {kBerlin, At(2021, 3, 20, 15), At(2021, 3, 20, 10)},  // US already on summer time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + TTradeDate::DateString(c.local));
    ScopedTZ tz(c.zone);
    EXPECT_NEAR(TTradeDate::LocaltimeToEST(c.local), c.eastern, 1e-9);
    // The reverse conversion must give back the local time.
    EXPECT_NEAR(TTradeDate::ESTToLocaltime(c.eastern), c.local, 1e-9);
  }
}

// The expected date follows from the provider's cutoff applied to Eastern time e; with prNone the
// date switches at 16:00 New York time and may fall on a weekend.
TEST(TradeDate, LastStockDateAtFixedClocks) {
  const TTradeDate mon = TD(2021, 1, 11), tue = TD(2021, 1, 12), wed = TD(2021, 1, 13);
  struct Case {
    const char* zone;
    TProvider provider;
    TDateTime local;
    TTradeDate expected;
  } cases[] = {
      {kNewYork, prYahoo, At(2021, 1, 13, 9), tue},  // e = Tue 21:00
      {kNewYork, prYahoo, At(2021, 1, 13, 3), mon},  // e = Tue 15:00
      {"UTC", prYahoo, At(2021, 1, 13, 14), tue},    // the same moments seen from UTC
      {"UTC", prYahoo, At(2021, 1, 13, 8), mon},
      {kNewYork, prCSI, At(2021, 1, 13, 19, 0), tue},  // e = Wed 15:30
      {kNewYork, prCSI, At(2021, 1, 13, 20, 0), wed},  // e = Wed 16:30
      {kNewYork, prNone, At(2021, 1, 13, 15, 59), tue},
      {kNewYork, prNone, At(2021, 1, 13, 16, 1), wed},
      {kNewYork, prNone, At(2021, 1, 16, 17), TD(2021, 1, 16)},  // may be a Saturday
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.provider) + " " +
                 std::to_string(TimeOf(c.local) * 24));
    ScopedTZ tz(c.zone);
    EXPECT_EQ(TTradeDate::LastStockDate(c.provider, c.local), c.expected);
  }
  // The clock form answers a recent date.
  EXPECT_TRUE(TTradeDate::LastStockDate(prYahoo).IsValid());
}

// EncodeDate counts days from 30 Dec 1899 and throws std::invalid_argument for a nonexistent date;
// TryEncodeDate returns false for years 0 and 10000 without touching x.
TEST(DateTime, CalendarHelpers) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), UnixDateDelta);
  EXPECT_EQ(EncodeDate(1961, 12, 18), 22633.0);
  EXPECT_THROW(EncodeDate(2021, 2, 29), std::invalid_argument);
  TDateTime x = 5;
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, x));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, x));
  EXPECT_EQ(x, 5);
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, x));
  int y = 0, m = 0, d = 0;
  // The time fraction is ignored when decoding.
  EXPECT_TRUE(TryDecodeDate(x + 0.99, y, m, d));
  EXPECT_EQ(y * 10000 + m * 100 + d, 20000229);
  EXPECT_TRUE(TryDecodeDate(-1.25, y, m, d));  // before 1899 the day counts back
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  // A day count far beyond year 9999 fails.
  EXPECT_FALSE(TryDecodeDate(1e12, y, m, d));
  EXPECT_EQ(DayOfWeek(EncodeDate(2021, 11, 7)), 1);  // Sunday
  // 2020 is a leap year, so 31 Dec is day 366.
  EXPECT_EQ(DayOfYear(EncodeDate(2020, 12, 31)), 366);
  EXPECT_NEAR(TimeOf(At(2021, 1, 1, 18)), 0.75, 1e-12);
}

}  // namespace
}  // namespace orv
