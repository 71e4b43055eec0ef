// TTradeDate: the day count every stored or computed date uses, and the week
// number that keys all weekly data.
//
// Days count from Monday 18 December 1961 in an unsigned 16-bit field, so all
// arithmetic wraps modulo 65536; 0 doubles as the empty date. Week n runs from
// Monday (Days = 7n) to Sunday.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "core/Provider.h"

namespace orv {

// 1 = Monday ... 5 = Friday, 6 = Saturday, 7 = Sunday.
using TWeekDay = std::uint8_t;
// A date as "yyyymmdd".
using TYahooDateString = std::string;

// 1 = US daylight-saving time is in force at the Eastern-time moment x, else 0.
int EST_DST(TDateTime x);

class TTradeDate {
 public:
  // Monday 18 December 1961 as a date-time.
  static constexpr int OriginDateTime = 22633;

  std::uint16_t Days = 0;

  constexpr TTradeDate() = default;
  // From a plain day count (taken modulo 65536). Date-times go through FromDate.
  template <std::integral I>
  constexpr explicit TTradeDate(I ADays) : Days(static_cast<std::uint16_t>(ADays)) {}
  TTradeDate(double) = delete;
  TTradeDate(float) = delete;

  // Date-time -> trade date: before the origin gives the empty date, otherwise
  // the whole days since the origin modulo 65536.
  static TTradeDate FromDate(TDateTime x);
  // The origin as a date-time.
  static constexpr TDateTime HistoryStart() { return OriginDateTime; }

  // Midnight of this day as a date-time.
  TDateTime AsDate() const { return static_cast<TDateTime>(Days) + OriginDateTime; }
  void AsDate(TDateTime x) { *this = FromDate(x); }

  bool IsValid() const { return Days != 0; }
  std::uint16_t Week() const { return static_cast<std::uint16_t>(Days / 7); }
  TWeekDay WeekDay() const { return static_cast<TWeekDay>(Days % 7 + 1); }
  void WeekAndDay(std::uint16_t& AWeek, TWeekDay& ADay) const;
  // The day of week AWeek and weekday ADay (only its low seven bits count).
  static TTradeDate Date(std::uint16_t AWeek, std::uint8_t ADay);
  bool IsWorkingday() const { return WeekDay() < 6; }
  // The first week a portfolio can trade on or after this date.
  std::uint16_t PortfolioStartWeek() const;
  // Calendar year + day of year / 366, the x value of year charts.
  double Year() const;

  // "d mmm yyyy" with English month abbreviations, e.g. "18 Dec 1961".
  std::string AsDateString() const;
  static std::string DateString(TDateTime x);
  TYahooDateString AsYahooDateString() const;

  // "<day><sep><month name><sep><year>"; the empty date on any mismatch.
  static TTradeDate DateStringToDate(const std::string& ADate, char ASeperator);
  // "yyyymmdd" or "yyyy?mm?dd"; false (ADate unchanged) for no valid date.
  static bool YahooToDate(TTradeDate& ADate, const std::string& YahooDate);

  // Seconds since 1970 of 22:00 UTC on the day of x.
  static std::int64_t DateToUnix(TDateTime x);
  std::string GetUnixTime() const;

  // Local time (the TZ zone) <-> US Eastern time.
  static TDateTime LocaltimeToEST(TDateTime DT);
  static TDateTime ESTToLocaltime(TDateTime DT);
  // The latest trading day whose prices the provider should have, at the local
  // clock ALocalNow (the current clock without it). May be a weekend or holiday.
  static TTradeDate LastStockDate(TProvider AProvider);
  static TTradeDate LastStockDate(TProvider AProvider, TDateTime ALocalNow);

  friend constexpr bool operator==(TTradeDate a, TTradeDate b) = default;
  friend constexpr auto operator<=>(TTradeDate a, TTradeDate b) = default;

  friend constexpr TTradeDate operator+(TTradeDate a, std::uint32_t ADays) {
    return TTradeDate(a.Days + ADays);
  }
  friend constexpr TTradeDate operator-(TTradeDate a, std::uint32_t ADays) {
    return TTradeDate(a.Days - ADays);
  }
  friend constexpr int operator-(TTradeDate a, TTradeDate b) {
    return static_cast<int>(a.Days) - static_cast<int>(b.Days);
  }
  TTradeDate& operator+=(std::uint32_t ADays) { return *this = *this + ADays; }
  TTradeDate& operator-=(std::uint32_t ADays) { return *this = *this - ADays; }
};

static_assert(sizeof(TTradeDate) == 2);

// 1 .. 12 for the English abbreviations "Jan" .. "Dec" in any letter case; 0 otherwise.
int MonthFromShortName(std::string_view AName);

}  // namespace orv
