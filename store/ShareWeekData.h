// One stock's week as the Quotes table stores it, and the weekly list whose
// list index is the week number.
#pragma once

#include <cstdint>

#include "core/RecordList.h"

namespace orv {

// Which trading day of a week a value belongs to.
enum TTradingDays : int {
  LTDoW = 0,  // last trading day of the week: the Friday values
  FTDoW = 1,  // first trading day of the week: the Monday values
};

// Flags of TShareWeekData::WeekStatus.
inline constexpr std::uint8_t wfNoLastDay = 1;
inline constexpr std::uint8_t wfNoFirstDay = 2;
inline constexpr std::uint8_t wfNoADTL = 16;

struct TShareDayData {
  double USP = 0;     // unadjusted close
  double ASP = 0;     // normalised adjusted close
  double CSplit = 1;  // cumulative split factor
  double CDiv = 0;    // cumulative dividend per share
};

struct TShareWeekData {
  std::uint8_t WeekStatus = wfNoLastDay | wfNoFirstDay;
  double ADTL = 0;
  double Risk = 0;
  double MAR = 0;
  TShareDayData ShareValue[2];

  void Clear() { *this = TShareWeekData(); }
  bool IsValid(TTradingDays ADay) const {
    return (WeekStatus & (ADay == FTDoW ? wfNoFirstDay : wfNoLastDay)) == 0;
  }
};

// The loaded size of one weekly record; memory estimates count with it.
static_assert(sizeof(TShareWeekData) == 96);

// One symbol's weeks; Offset is the first week, so item w is week w.
using TShareDataList = TRecordList<TShareWeekData>;

}  // namespace orv
