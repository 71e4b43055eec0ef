// A long, smooth CSI price file for tests that need a symbol with many weeks:
// every trading day of the built-in calendar from AFrom to ATo, a close that
// drifts slowly between 15 and 25 and never jumps.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "core/TradeDate.h"
#include "marketdata/SnP500.h"

namespace orvtest {

inline std::string LongCsiHistory(orv::TTradeDate AFrom, orv::TTradeDate ATo) {
  orv::TSnP500 calendar;
  if (!calendar.LoadBuiltIn()) return {};
  std::string text;
  int day = 0;
  for (orv::TTradeDate d = AFrom; d.Days <= ATo.Days; d = orv::TTradeDate(d.Days + 1)) {
    if (!calendar.IsTradingDay(d)) continue;
    char line[64];
    std::snprintf(line, sizeof line, "%s,%.2f,10000,,\n", d.AsYahooDateString().c_str(),
                  20.0 + 5.0 * std::sin(day++ / 300.0));
    text += line;
  }
  return text;
}

}  // namespace orvtest
