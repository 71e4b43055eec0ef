/*
 * Turns a Set-Cookie header value into the TCookie fields and judges whether the stored session
 * can still be used. DecodeCookie clears the record, keeps the text before the first ";" as the
 * value, and reads the expires, path and domain attributes. The expiry passes through
 * DecodeExpiryDate, which accepts only a day-month-year date whose month is written as an English
 * short name.
 */
#include "store/Cookie.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/DateTime.h"
#include "core/TradeDate.h"

namespace orv {

namespace {

// The value of attribute AName: from after the next "=" following its first
// occurrence up to the next ";" or the end. Empty when the word or the "="
// is missing.
std::string AttributeValue(const std::string& AText, const char* AName) {
  auto at = AText.find(AName);
  if (at == std::string::npos) return {};
  auto eq = AText.find('=', at);
  if (eq == std::string::npos) return {};
  auto end = AText.find(';', eq + 1);
  return AText.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
}

bool ParseInt(const std::string& AText, int& AValue) {
  // At most nine digits keeps the largest value, 999999999, within int range for atoi.
  if (AText.empty() || AText.size() > 9) return false;
  for (char c : AText)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  AValue = std::atoi(AText.c_str());
  return true;
}

// "31-Dec-2021" -> day number; 0 when unreadable.
double DecodeExpiryDate(const std::string& AValue) {
  // In "Fri, 31-Dec-2021 23:59:59 GMT" the date stands between the first and second blanks, so
  // this yields "31-Dec-2021".
  auto blank1 = AValue.find(' ');
  if (blank1 == std::string::npos) return 0;
  auto blank2 = AValue.find(' ', blank1 + 1);
  std::string date = AValue.substr(
      blank1 + 1, blank2 == std::string::npos ? std::string::npos : blank2 - blank1 - 1);
  auto dash1 = date.find('-');
  if (dash1 == std::string::npos) return 0;
  auto dash2 = date.find('-', dash1 + 1);
  if (dash2 == std::string::npos) return 0;
  int day = 0, year = 0, month = 0;
  if (!ParseInt(date.substr(0, dash1), day) || !ParseInt(date.substr(dash2 + 1), year)) return 0;
  // Cookie dates are written in English whatever the user's locale.
  month = MonthFromShortName(date.substr(dash1 + 1, dash2 - dash1 - 1));
  TDateTime result = 0;
  // A day, month or year that makes no real date, including an unknown month name, gives 0.
  if (!TryEncodeDate(year, month, day, result)) return 0;
  return result;
}

}  // namespace

TCookie::TCookie(const std::string& ACookie, const std::string& ACrumb) {
  // SetCookie empties the crumb, so the crumb must be stored after it.
  SetCookie(ACookie);
  crumb = ACrumb;
}

void TCookie::Clear() { *this = TCookie(); }

void TCookie::SetCookie(const std::string& ACookie) {
  DecodeCookie(ACookie);
  crumb.clear();
}

bool TCookie::IsValid() const { return IsValid(Today()); }

bool TCookie::IsValid(double AToday) const {
  // A cookie whose expiry is up to 30 days in the past still counts as valid, and an expiry of 0
  // fails for any present-day date.
  return !Value.empty() && !crumb.empty() && expires > AToday - 30;
}

void TCookie::DecodeCookie(const std::string& AText) {
  Clear();
  auto semicolon = AText.find(';');
  if (semicolon == std::string::npos) return;
  Value = AText.substr(0, semicolon);
  expires = DecodeExpiryDate(AttributeValue(AText, "expires"));
  path = AttributeValue(AText, "path");
  domain = AttributeValue(AText, "domain");
}

// Dropping the fraction removes the time of day, so 44561.75 becomes 44561.
double TCookie::Today() { return std::floor(NowLocal()); }

}  // namespace orv
