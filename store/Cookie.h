// A provider session cookie with its crumb, as the YahooUpdate row keeps it.
#pragma once

#include <string>

namespace orv {

struct TCookie {
  std::string Value;   // the cookie's name=value part
  double expires = 0;  // day number (days since 30 Dec 1899); 0 = none
  std::string path;
  std::string domain;
  std::string crumb;

  TCookie() = default;
  TCookie(const std::string& ACookie, const std::string& ACrumb);

  void Clear();
  // Decodes a Set-Cookie value and empties the crumb.
  void SetCookie(const std::string& ACookie);
  // Value and crumb present, and the expiry later than today minus 30 days.
  bool IsValid() const;
  // The same test against a given local day number (for fixed clocks).
  bool IsValid(double AToday) const;

  // Fills the record from a Set-Cookie header value; a text without ";"
  // leaves it empty, an unreadable expiry gives 0. The crumb is emptied.
  void DecodeCookie(const std::string& AText);

  // Today's local date as a day number (whole days since 30 Dec 1899).
  static double Today();
};

}  // namespace orv
