// The index weeks as the SP500 table stores them: index values of the first
// and last trading day and which weekdays were trading days.
#pragma once

#include <cstdint>
#include <vector>

namespace orv {

struct TSP500WeekRecord {
  double SP500M = 0;  // closes on the week's first trading day
  double DJIAM = 0;
  double SP500F = 0;  // closes on the week's last trading day
  double DJIAF = 0;
  std::uint8_t Last_TradingDay = 0;  // weekday 1..5, 0 while the week is open
  std::uint8_t FirstTradingDay = 0;  // weekday 1..5, 0 without data
  std::uint8_t TradingDays = 0;      // bit n-1 set when weekday n traded

  void Clear() { *this = TSP500WeekRecord(); }
};

// Week records indexed directly by week number from week 0.
struct TSP500WeekData {
  int Count = 0;
  std::vector<TSP500WeekRecord> Week;

  // ACount cleared weeks.
  void Reset(int ACount) {
    Count = ACount;
    Week.assign(static_cast<std::size_t>(ACount), TSP500WeekRecord());
  }
};

}  // namespace orv
