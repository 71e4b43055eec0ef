#include "core/TradeDate.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/SameText.h"

namespace orv {

namespace {

// Month names for both "d mmm yyyy" and DateStringToDate: fixed English
// abbreviations, whatever the user's locale, so that texts written on one
// machine read back on any other.
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The last representable day (65535 days after the origin).
constexpr double kLastDateTime = 65535.0 + TTradeDate::OriginDateTime;

// A whole decimal number made of digits only (no sign, no blanks).
bool ParseWhole(std::string_view s, int& AValue) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), AValue);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// The trade date of a calendar date; false unless the date exists and lies in
// the representable range (a later date would wrap onto an unrelated day).
bool CalendarToTradeDate(int AYear, int AMonth, int ADay, TTradeDate& ADate) {
  TDateTime x = 0;
  if (!TryEncodeDate(AYear, AMonth, ADay, x)) return false;
  if (x < TTradeDate::OriginDateTime || x > kLastDateTime) return false;
  ADate = TTradeDate::FromDate(x);
  return true;
}

}  // namespace

int MonthFromShortName(std::string_view AName) {
  for (int i = 0; i < 12; ++i)
    if (SameTextAscii(AName, kMonthNames[i])) return i + 1;
  return 0;
}

int EST_DST(TDateTime x) {
  int year = 0, month = 0, day = 0;
  if (!TryDecodeDate(x, year, month, day)) return 0;
  const int dow = DayOfWeek(x);  // Sunday = 1
  // Single precision so that 02:00 built from a fraction counts as 2.
  const float h = static_cast<float>(TimeOf(x) * 24.0);
  const int k = day - dow;
  const bool sunday = dow == 1;
  switch (month) {
    case 1:
    case 2:
    case 12:
      return 0;
    case 3:  // begins on the second Sunday of March at 02:00
      return (k > 6 && (k > 13 || !sunday || h >= 2.0f)) ? 1 : 0;
    case 11:  // ends on the first Sunday of November at 02:00
      if (k >= 7) return 0;
      if (k < 0) return 1;
      return (sunday && h < 2.0f) ? 1 : 0;
    default:
      return 1;
  }
}

TTradeDate TTradeDate::FromDate(TDateTime x) {
  // Not finite (or absurdly large) values have no day: the empty date.
  if (!(x >= OriginDateTime) || !std::isfinite(x)) return TTradeDate();
  const double days = std::fmod(std::trunc(x) - OriginDateTime, 65536.0);
  return TTradeDate(static_cast<std::uint32_t>(days));
}

void TTradeDate::WeekAndDay(std::uint16_t& AWeek, TWeekDay& ADay) const {
  AWeek = Week();
  ADay = WeekDay();
}

TTradeDate TTradeDate::Date(std::uint16_t AWeek, std::uint8_t ADay) {
  return TTradeDate(static_cast<std::uint32_t>(AWeek) * 7u + (ADay & 0x7Fu) - 1u);
}

std::uint16_t TTradeDate::PortfolioStartWeek() const {
  return static_cast<std::uint16_t>(Week() + (IsWorkingday() ? 0 : 1));
}

double TTradeDate::Year() const {
  int y = 0, m = 0, d = 0;
  TryDecodeDate(AsDate(), y, m, d);
  return y + DayOfYear(AsDate()) / 366.0;
}

std::string TTradeDate::AsDateString() const { return DateString(AsDate()); }

std::string TTradeDate::DateString(TDateTime x) {
  int y = 0, m = 0, d = 0;
  if (!TryDecodeDate(x, y, m, d)) return std::string();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d %s %04d", d, kMonthNames[m - 1], y);
  return buf;
}

TYahooDateString TTradeDate::AsYahooDateString() const {
  int y = 0, m = 0, d = 0;
  TryDecodeDate(AsDate(), y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

TTradeDate TTradeDate::DateStringToDate(const std::string& ADate, char ASeperator) {
  const std::string_view s(ADate);
  const auto sep1 = s.find(ASeperator);
  if (sep1 == std::string_view::npos) return TTradeDate();
  int day = 0;
  if (!ParseWhole(s.substr(0, sep1), day)) return TTradeDate();
  const auto sep2 = s.find(ASeperator, sep1 + 1);
  if (sep2 == std::string_view::npos) return TTradeDate();
  const std::string_view monthName = s.substr(sep1 + 1, sep2 - sep1 - 1);
  int year = 0;
  if (!ParseWhole(s.substr(sep2 + 1), year)) return TTradeDate();
  const int month = MonthFromShortName(monthName);
  if (month == 0) return TTradeDate();
  TTradeDate r;
  return CalendarToTradeDate(year, month, day, r) ? r : TTradeDate();
}

bool TTradeDate::YahooToDate(TTradeDate& ADate, const std::string& YahooDate) {
  std::string_view s(YahooDate);
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  // Characters from 1-based position APos, at most ACount of them.
  auto part = [&s](std::size_t APos, std::size_t ACount) {
    return APos - 1 < s.size() ? s.substr(APos - 1, ACount) : std::string_view();
  };
  int year = 0, month = 0, day = 0;
  if (!ParseWhole(part(1, 4), year)) return false;
  const bool compact = s.size() < 9;
  if (!ParseWhole(compact ? part(5, 2) : part(6, 2), month)) return false;
  if (!ParseWhole(compact ? part(7, 2) : part(9, 2), day)) return false;
  return CalendarToTradeDate(year, month, day, ADate);
}

std::int64_t TTradeDate::DateToUnix(TDateTime x) {
  // Outside years 1..9999 (or not finite) there is no day to convert.
  int y = 0, m = 0, d = 0;
  if (!TryDecodeDate(x, y, m, d)) return 0;
  const auto day = static_cast<std::int64_t>(std::trunc(x));
  return (day - static_cast<std::int64_t>(UnixDateDelta)) * 86400 + 79200;
}

std::string TTradeDate::GetUnixTime() const { return std::to_string(DateToUnix(AsDate())); }

TDateTime TTradeDate::LocaltimeToEST(TDateTime DT) {
  const TDateTime utc = LocalToUtc(DT);
  return utc + (EST_DST(utc) - 5) / 24.0;
}

TDateTime TTradeDate::ESTToLocaltime(TDateTime DT) {
  const TDateTime utc = DT - (EST_DST(DT) - 5) / 24.0;
  return UtcToLocal(utc);
}

TTradeDate TTradeDate::LastStockDate(TProvider AProvider) {
  return LastStockDate(AProvider, NowLocal());
}

TTradeDate TTradeDate::LastStockDate(TProvider AProvider, TDateTime ALocalNow) {
  double delayHours = 0;
  switch (AProvider) {
    case prYahoo:
      delayHours = 12;
      break;
    case prCSI:
      delayHours = 3.5;
      break;
    default:
      delayHours = 0;
      break;
  }
  const TDateTime e = LocaltimeToEST(ALocalNow) - delayHours / 24.0;
  const TTradeDate d = FromDate(e);
  return TimeOf(e) < 2.0 / 3.0 ? d - 1 : d;
}

}  // namespace orv
