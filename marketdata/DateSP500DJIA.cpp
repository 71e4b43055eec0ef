/*
 * Turns daily S&P 500 and DJIA closes into index weeks. ReadSP500DJIAText appends parsed history
 * lines, Find looks up a day, and GenerateSP500Weekdata folds the ordered days into one record per
 * week, checking only the newest week for completeness.
 */
#include "marketdata/DateSP500DJIA.h"

#include <algorithm>
#include <string>
#include <vector>

#include "marketdata/CsvText.h"
#include "marketdata/LinesBackward.h"

namespace orv {

int TDateSP500DJIAlist::Find(TTradeDate ADate, int AOffset) const {
  const int first = Offset();
  const int end = first + Count();
  // A linear scan; an AOffset below the list's first position starts at that position.
  for (int i = std::max(AOffset, first); i < end; ++i)
    if ((*this)[i].Datum == ADate) return i;
  return -1;
}

int ReadSP500DJIAText(TDateSP500DJIAlist& AList, std::string_view AText) {
  int added = 0;
  std::vector<std::string_view> fields;
  // Reading from the last line appends a newest-first text oldest first; lines whose first field
  // is not a date are skipped.
  TLinesBackward lines(AText);
  for (std::string_view line; lines.Next(line);) {
    SplitFieldsUpTo(line, 3, fields);
    if (fields.size() < 3) continue;
    TTradeDate date;
    if (!TTradeDate::YahooToDate(date, std::string(fields[0]))) continue;
    AList.Add(date, StrToFloatUS(fields[1]), StrToFloatUS(fields[2]));
    ++added;
  }
  return added;
}

void GenerateSP500Weekdata(const TDateSP500DJIAlist& APrices, TSP500WeekData& AWeekData,
                           TTradeDate AProviderEndDate, TTradeDate ALastStockDate) {
  AWeekData.Reset(0);
  if (APrices.Count() == 0) return;
  const int first = APrices.Offset();
  const int last = first + APrices.Count() - 1;
  const TTradeDate oldest = APrices[first].Datum;
  const TTradeDate newest = APrices[last].Datum;
  AWeekData.Reset(newest.Week() + 1);

  TSP500WeekRecord week;
  int current = -1;
  TTradeDate lastDay;
  for (int i = first; i <= last; ++i) {
    const TDateSP500DJIA& p = APrices[i];
    if (!p.Datum.IsWorkingday() || p.Datum < oldest || p.Datum > newest) continue;
    // A new week stores the finished one and opens with this day's closes; later days of that week
    // overwrite the closing values.
    if (p.Datum.Week() != current) {
      if (current >= 0) AWeekData.Week[static_cast<std::size_t>(current)] = week;
      current = p.Datum.Week();
      week.Clear();
      week.SP500M = p.SP500;
      week.DJIAM = p.DJIA;
      week.FirstTradingDay = p.Datum.WeekDay();
    }
    week.SP500F = p.SP500;
    week.DJIAF = p.DJIA;
    week.Last_TradingDay = p.Datum.WeekDay();
    // Weekday 1 sets bit 0 and weekday 5 sets bit 4, so a week with all five weekdays has
    // TradingDays 31.
    week.TradingDays |= static_cast<std::uint8_t>(1u << (p.Datum.WeekDay() - 1));
    lastDay = p.Datum;
  }
  if (current < 0) return;
  const TTradeDate friday = TTradeDate::Date(static_cast<std::uint16_t>(current), 5);
  // If the newest day is weekday 3, the week counts as complete only when that day equals
  // AProviderEndDate and ALastStockDate reaches the week's day 5; otherwise Last_TradingDay and
  // the last-day closes are zeroed.
  const bool complete =
      week.Last_TradingDay == 5 ||
      (AProviderEndDate.IsValid() && lastDay == AProviderEndDate && ALastStockDate >= friday);
  if (!complete) {
    week.Last_TradingDay = 0;
    week.SP500F = 0;
    week.DJIAF = 0;
  }
  AWeekData.Week[static_cast<std::size_t>(current)] = week;
}

}  // namespace orv
