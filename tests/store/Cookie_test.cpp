/*
 * Tests the cookie record that is parsed from a Set-Cookie style text: the value up to the first
 * semicolon, the expires, path and domain attributes, the crumb that each decode clears, and the
 * validity window measured in day numbers. Day turns a calendar date into the day number the
 * record uses, and the last test pins where those numbers start.
 */
#include "store/Cookie.h"

#include <gtest/gtest.h>

#include "core/DateTime.h"

namespace {

using orv::TCookie;

// Gives the whole day number of a date; an impossible date fails the expectation and yields 0, so
// a bad case is reported instead of silently testing day zero.
double Day(int y, int m, int d) {
  double v = 0;
  EXPECT_TRUE(orv::TryEncodeDate(y, m, d, v));
  return v;
}

struct TDecodeCase {
  const char* Name;
  const char* Text;
  const char* Value;
  double Expires;
  const char* Path;
  const char* Domain;
};

// A field the parser cannot read keeps its empty default: Expires 0, path and domain "". The
// expected expiry numbers are whole days, so the time of day is dropped. Only the dashed
// day-month-year form after "weekday, " is read. A text without any semicolon leaves even the
// value empty.
const TDecodeCase kDecodeCases[] = {
    {"full header", "B=abc&b=3; expires=Fri, 31-Dec-2021 23:59:59 GMT; path=/; domain=.yahoo.com",
     "B=abc&b=3", 44561, "/", ".yahoo.com"},
    {"no semicolon gives an empty record", "B=abc expires=Fri, 31-Dec-2021 23:59:59 GMT", "", 0, "",
     ""},
    {"empty text", "", "", 0, "", ""},
    {"no expires", "B=abc; path=/p; domain=d", "B=abc", 0, "/p", "d"},
    {"month name without regard to case", "B=1; expires=Sat, 01-JAN-2022 00:00:00 GMT", "B=1",
     44562, "", ""},
    {"expiry at the end of the text", "B=1; expires=Mon, 29-Feb-2016", "B=1", 42429, "", ""},
    {"unknown month", "B=1; expires=Fri, 31-Dex-2021 23:59:59 GMT", "B=1", 0, "", ""},
    {"impossible day", "B=1; expires=Sun, 29-Feb-2021 23:59:59 GMT", "B=1", 0, "", ""},
    {"no blank in the expiry", "B=1; expires=31-Dec-2021; path=/", "B=1", 0, "/", ""},
    {"RFC 1123 form (blanks, no dashes)", "B=1; expires=Fri, 31 Dec 2021 23:59:59 GMT", "B=1", 0,
     "", ""},
    {"expires without =", "B=1; expires", "B=1", 0, "", ""},
    {"garbage after the name", "B=1; expires=Fri, ab-cd-ef gh; domain=", "B=1", 0, "", ""},
    {"first occurrence of the word wins", "x=path; path=/a; path=/b", "x=path", 0, "/a", ""},
};

TEST(Cookie, DecodeCookieCases) {
  for (const auto& c : kDecodeCases) {
    TCookie k;
    // The crumb is set beforehand so that the check below shows that DecodeCookie clears it.
    k.crumb = "stale";
    k.DecodeCookie(c.Text);
    EXPECT_EQ(k.Value, c.Value) << c.Name;
    EXPECT_EQ(k.expires, c.Expires) << c.Name;
    EXPECT_EQ(k.path, c.Path) << c.Name;
    EXPECT_EQ(k.domain, c.Domain) << c.Name;
    EXPECT_EQ(k.crumb, "") << c.Name;
  }
}

TEST(Cookie, CreateSetCookieAndClear) {
  TCookie k("B=1; expires=Fri, 31-Dec-2021 23:59:59 GMT; path=/", "crumb1");
  EXPECT_EQ(k.Value, "B=1");
  EXPECT_EQ(k.crumb, "crumb1");
  EXPECT_EQ(k.expires, 44561);
  k.SetCookie("C=2; path=/x");
  EXPECT_EQ(k.Value, "C=2");
  EXPECT_EQ(k.crumb, "");
  EXPECT_EQ(k.expires, 0);
  k.Clear();
  EXPECT_EQ(k.Value, "");
  EXPECT_EQ(k.path, "");
  EXPECT_EQ(k.expires, 0);
}

// A cookie stays valid while today is less than 30 days past its expiry, so 29 days past passes
// and 30 fails. A zero expiry, an empty value or an empty crumb each make it invalid.
TEST(Cookie, ValidityWindowEndsThirtyDaysAfterExpiry) {
  const double today = Day(2024, 3, 15);
  struct {
    double Expires;
    const char* Value;
    const char* Crumb;
    bool Valid;
  } cases[] = {
      {today + 100, "B=1", "c", true}, {today, "B=1", "c", true},
      {today - 29, "B=1", "c", true},  {today - 30, "B=1", "c", false},
      {today - 31, "B=1", "c", false}, {0, "B=1", "c", false},
      {today + 100, "", "c", false},   {today + 100, "B=1", "", false},
  };
  for (const auto& c : cases) {
    TCookie k;
    k.Value = c.Value;
    k.crumb = c.Crumb;
    k.expires = c.Expires;
    EXPECT_EQ(k.IsValid(today), c.Valid) << (c.Expires - today) << " " << c.Value << "/" << c.Crumb;
  }
  // The clock-based overload agrees with the local date.
  TCookie k("B=1; expires=Fri, 31-Dec-2021 23:59:59 GMT", "c");
  // Offsets are taken from Today() so the check does not depend on the fixed expiry decoded above.
  k.expires = TCookie::Today() - 29;
  EXPECT_TRUE(k.IsValid());
  k.expires = TCookie::Today() - 31;
  EXPECT_FALSE(k.IsValid());
}

// Day(1899, 12, 30) is day 0. Encoding rejects 29 February 1900, month 13 and year 0.
TEST(Cookie, EncodeDateMatchesTheDayNumberOrigin) {
  EXPECT_EQ(Day(1899, 12, 30), 0);
  EXPECT_EQ(Day(1961, 12, 18), 22633);
  EXPECT_EQ(Day(2000, 3, 1), 36586);
  double v = 0;
  EXPECT_FALSE(orv::TryEncodeDate(1900, 2, 29, v));
  EXPECT_FALSE(orv::TryEncodeDate(2021, 13, 1, v));
  EXPECT_FALSE(orv::TryEncodeDate(0, 1, 1, v));
}

}  // namespace
