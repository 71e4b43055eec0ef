#include "store/Cookie.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <ctime>

namespace orv {

namespace {

// Month names are read with fixed English abbreviations: cookie dates are
// written in English whatever the user's locale.
const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsLeap(int AYear) { return (AYear % 4 == 0 && AYear % 100 != 0) || AYear % 400 == 0; }

int DaysInMonth(int AYear, int AMonth) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return AMonth == 2 && IsLeap(AYear) ? 29 : kDays[AMonth - 1];
}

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
  if (AText.empty() || AText.size() > 9) return false;
  for (char c : AText)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  AValue = std::atoi(AText.c_str());
  return true;
}

// "31-Dec-2021" -> day number; 0 when unreadable.
double DecodeExpiryDate(const std::string& AValue) {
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
  std::string name = date.substr(dash1 + 1, dash2 - dash1 - 1);
  for (int m = 0; m < 12; ++m)
    if (strcasecmp(name.c_str(), kShortMonths[m]) == 0) month = m + 1;
  double result = 0;
  if (!TCookie::TryEncodeDate(year, month, day, result)) return 0;
  return result;
}

}  // namespace

TCookie::TCookie(const std::string& ACookie, const std::string& ACrumb) {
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

double TCookie::Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  double today = 0;
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, today);
  return today;
}

bool TCookie::TryEncodeDate(int AYear, int AMonth, int ADay, double& ADate) {
  if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1 ||
      ADay > DaysInMonth(AYear, AMonth))
    return false;
  // Days from 1 Jan 0001 (proleptic Gregorian), shifted to the 30 Dec 1899 origin.
  long y = AYear - 1;
  long days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < AMonth; ++m) days += DaysInMonth(AYear, m);
  days += ADay - 1;
  const long kOrigin = 693593;  // 30 Dec 1899 counted the same way
  ADate = static_cast<double>(days - kOrigin);
  return true;
}

}  // namespace orv
