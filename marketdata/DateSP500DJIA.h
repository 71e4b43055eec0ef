// The daily S&P 500 and DJIA closes an index rebuild works on, and the two
// steps that do not depend on a provider: reading the built-in history and
// condensing the days into index weeks.
#pragma once

#include <string_view>

#include "core/RecordSortList.h"
#include "core/TradeDate.h"
#include "store/SP500WeekData.h"

namespace orv {

struct TDateSP500DJIA {
  TTradeDate Datum;
  double SP500 = 0;
  double DJIA = 0;
};

inline int SortCompareDateSP500DJIA(const TDateSP500DJIA& A, const TDateSP500DJIA& B) {
  return A.Datum - B.Datum;
}

class TDateSP500DJIAlist : public TRecordSortList<TDateSP500DJIA> {
 public:
  TDateSP500DJIAlist() : TRecordSortList<TDateSP500DJIA>(&SortCompareDateSP500DJIA) {}
  using TRecordSortList<TDateSP500DJIA>::Add;
  int Add(TTradeDate ADatum, double ASP500, double ADJIA) {
    return Add(TDateSP500DJIA{ADatum, ASP500, ADJIA});
  }
  // The position of the entry dated exactly ADate, searching forward from
  // AOffset (clamped to the list); -1 when there is none.
  int Find(TTradeDate ADate, int AOffset) const;
};

// Appends the days of a history text ("Date,SP500,DJIA" lines, newest first)
// to AList, oldest first: each line with more than two fields and a valid
// date. Answers the number of days appended.
int ReadSP500DJIAText(TDateSP500DJIAlist& AList, std::string_view AText);

// Condenses the days (oldest first) into weeks: Count = week of the newest
// day + 1; weeks before the oldest day and weeks without a day stay cleared.
// The newest week counts as complete when its last day is a Friday, or when
// that day is AProviderEndDate (not empty) and ALastStockDate is on or after
// the week's Friday; otherwise its last-day values stay 0. No days: no weeks.
void GenerateSP500Weekdata(const TDateSP500DJIAlist& APrices, TSP500WeekData& AWeekData,
                           TTradeDate AProviderEndDate, TTradeDate ALastStockDate);

}  // namespace orv
