// TDateTextReader: reads the date field of price files exactly as
// TTradeDate::YahooToDate does, converting each calendar month only once, so
// that a file of decades of daily lines costs one conversion per month.
#pragma once

#include <string>
#include <string_view>

#include "core/TradeDate.h"

namespace orv {

class TDateTextReader {
 public:
  // As YahooToDate: true and ADate set for a valid date, else false with
  // ADate unchanged.
  bool Read(std::string_view AText, TTradeDate& ADate);
  // The same for a text of one of the two plain forms whose caller has
  // already taken year, month and day from it.
  bool Read(std::string_view AText, int AYear, int AMonth, int ADay, TTradeDate& ADate);

 private:
  bool Slow(std::string_view AText, TTradeDate& ADate);

  int FYear = -1;
  int FMonth = -1;
  // Day 1 of the cached month; FDays > 0 only when every day of it is a valid date.
  TTradeDate FFirst;
  int FDays = 0;
  std::string FText;
};

}  // namespace orv
