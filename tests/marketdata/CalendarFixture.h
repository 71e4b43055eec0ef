// Trading calendars for tests: built from a list of trading days, from the
// weekdays of a range, or from a fixture file of exchange open dates.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/TradeDate.h"
#include "store/SP500WeekData.h"
#include "support/Dates.h"
#include "support/TestEnv.h"

namespace orvtest {

// One closed week per week that has trading days (its last trading day
// closes it, as a Friday holiday does); index values are 1.
inline orv::TSP500WeekData CalendarOf(std::vector<orv::TTradeDate> ADays) {
  std::sort(ADays.begin(), ADays.end());
  orv::TSP500WeekData data;
  if (ADays.empty()) return data;
  data.Reset(ADays.back().Week() + 1);
  for (orv::TTradeDate day : ADays) {
    orv::TSP500WeekRecord& week = data.Week[day.Week()];
    if (week.TradingDays == 0) {
      week.FirstTradingDay = day.WeekDay();
      week.SP500M = week.DJIAM = 1;
    }
    week.TradingDays |= static_cast<std::uint8_t>(1u << (day.WeekDay() - 1));
    week.Last_TradingDay = day.WeekDay();
    week.SP500F = week.DJIAF = 1;
  }
  return data;
}

// Monday to Friday from AFrom to ATo ("yyyymmdd"), without AHolidays.
inline std::vector<orv::TTradeDate> Weekdays(const char* AFrom, const char* ATo,
                                             std::initializer_list<const char*> AHolidays = {}) {
  std::vector<orv::TTradeDate> days;
  for (orv::TTradeDate d = D(AFrom); d <= D(ATo); d += 1) {
    if (!d.IsWorkingday()) continue;
    if (std::none_of(AHolidays.begin(), AHolidays.end(), [d](const char* h) { return D(h) == d; }))
      days.push_back(d);
  }
  return days;
}

// The open dates of a fixture file, one "yyyy-mm-dd" a line.
inline std::vector<orv::TTradeDate> OpenDates(const std::string& AFixture) {
  std::vector<orv::TTradeDate> days;
  std::ifstream in(FixturePath(AFixture));
  EXPECT_TRUE(in.good()) << AFixture;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) days.push_back(D(line.c_str()));
  return days;
}

}  // namespace orvtest
