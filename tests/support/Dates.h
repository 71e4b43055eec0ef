// Trade dates written as "yyyymmdd" or "yyyy-mm-dd" in test tables.
#pragma once

#include <gtest/gtest.h>

#include "core/TradeDate.h"

namespace orvtest {

inline orv::TTradeDate D(const char* AText) {
  orv::TTradeDate date;
  EXPECT_TRUE(orv::TTradeDate::YahooToDate(date, AText)) << AText;
  return date;
}

}  // namespace orvtest
