#include "marketdata/SymbolQuotes.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/BufferAverage.h"
#include "core/DrawDown.h"
#include "marketdata/ShareDataList.h"

namespace orv {

namespace {

// Yahoo: a step of the provider's adjusted close that differs this much from
// the unadjusted step is an unreported split or stock dividend.
constexpr double kStockDividendTolerance = 0.04;
// Yahoo: more than one per mille x 10 (one per cent) of difference between the
// provider's and the calculated adjustment at the oldest day is recorded.
constexpr double kAdjCloseTolerance = 10;
constexpr double kAdjCloseErrorMax = 1000000;

double Round6(double AValue) { return std::round(AValue * 1e6) / 1e6; }

// The daily lists serve symbol after symbol: they grow at least twofold, so
// a thread soon holds room for the longest history and moves rows no more.
template <typename T>
void Reserve(TRecordList<T>& AList, int ACount) {
  if (AList.Capacity() < ACount) AList.SetCapacity(std::max(ACount, 2 * AList.Capacity()));
}

}  // namespace

TSymbolQuotes::TSymbolQuotes(const TFSettings& ASettings, const TSnP500& ACalendar)
    : FCalendar(ACalendar),
      // A limit of 0 would count every row as the end of a gap.
      FMaxVoid(std::max(ASettings.MaximumVoid, 1)),
      FADTLdays(std::max(ASettings.ADTLdays, 1)) {}

void TSymbolQuotes::Clear() {
  FPrices.Clear();
  FPricesNorm.Clear();
  FVoid.Clear();
  FOutlier.Clear();
  FCompanyHistory.Clear();
}

bool TSymbolQuotes::Calculate(std::unique_ptr<TShareDataList>& AShareData,
                              THistoricalData& AHistorical) {
  Clear();
  AShareData.reset();
  FHistorical = &AHistorical;
  if (!UpdatePrices()) return false;
  UpdatePricesNorm();
  auto list = std::make_unique<TShareDataList>();
  UpdateShareData(*list);
  list->Shrink();
  AShareData = std::move(list);
  return true;
}

void TSymbolQuotes::CollectVoid(TTradeDate ANewer, TTradeDate AOlder) {
  if (FVoid.Count() > 0) FVoid.Clear();
  if (ANewer - AOlder <= 1) return;
  for (TTradeDate day = ANewer - 1; day > AOlder && FVoid.Count() < FMaxVoid; day -= 1) {
    if (!day.IsWorkingday() || !FCalendar.IsTradingDay(day)) continue;
    TVoidData missing;
    missing.datum = day;
    FVoid.Add(missing);
  }
}

bool TSymbolQuotes::UpdatePrices() {
  THistoricalData& history = *FHistorical;
  FOutlier.Clear();
  TTradeDate first, last;
  if (!history.GetStartDate(first) || !history.GetEndDate(last)) return false;
  history.PendingInit();
  FOutlier.SetSymbol(history.Symbol());
  FCompanyHistory.Symbol = history.Symbol();
  FCompanyHistory.Status = ysNoData;
  FOutlier.SetHistoryStart(first);
  // Room for every calendar day, kept from symbol to symbol.
  if (last > first) Reserve(FPrices, last - first + 1);

  const bool yahoo = history.Provider() == prYahoo;
  const TTradeDate lastFriday = FCalendar.LastFriday();
  // The last accepted row: only its date and closes are needed.
  struct {
    TTradeDate Datum;
    double USP = 0;
    double CalcAdjClose = 0;
  } P;
  bool haveP = false;
  bool asideSet = false;  // a row out of range waits for its next neighbour
  TTradeDate asideDate;
  TFSymbol_Prices row;
  row.Symbol = history.Symbol();
  THistoryResult kind;
  while (history.GetNext(kind, row)) {
    if (kind == ypNone) continue;
    if (kind == ypZero) {
      FOutlier.SetZero();
      break;
    }
    // A close that is no finite positive number is no price at all: the
    // day becomes a missing day like one without a row.
    if (!std::isfinite(row.USP) || row.USP < 0) continue;
    if (!FCalendar.IsTradingDay(row.Datum)) continue;
    // The walk goes back in time; a row out of order or repeating a day
    // would break the one-record-per-week order of the weekly list.
    if (haveP && !(row.Datum < P.Datum)) continue;
    // A traded value that is no number would spoil every later average.
    if (!std::isfinite(row.DTL)) row.DTL = 0;
    if (!haveP) {
      if (row.Datum < lastFriday) FOutlier.SetNotActive();
      P = {row.Datum, row.USP, row.USP};
      haveP = true;
    }
    CollectVoid(P.Datum, row.Datum);
    if (FVoid.Count() >= FMaxVoid) {
      FOutlier.SetVoid();
      break;
    }
    if (FVoid.Count() > 0) {
      FOutlier.AddInterpolated(FVoid.Count());
      history.Adjust(FVoid, P.USP);
    }
    const TSplitAndDividendType r = history.Adjust(row, P.USP);
    const double size = row.CalcAdjClose / P.CalcAdjClose;
    if (!(size >= JumpMin && size <= JumpMax)) {
      if (asideSet) {
        FOutlier.SetJump(size);
        break;
      }
      asideSet = true;
      asideDate = row.Datum;
      continue;
    }
    if (asideSet) {
      FOutlier.SetOddOneOut(asideDate);
      asideSet = false;
    }
    Interpolate(row);
    if (yahoo && row.USP > 0.5 && row.AdjClose > 0.5 && r == sadNONE &&
        std::fabs(size / (row.USP / P.USP) - 1.0) > kStockDividendTolerance) {
      const double u = row.USP / P.USP;
      if (history.PendingSplit()) {
        history.PopSplit(row, true);
      } else {
        history.AddStockDividend(row, size, u);
        FOutlier.AddStockDividendError();
      }
    }
    FPrices.Add(row);
    P = {row.Datum, row.USP, row.CalcAdjClose};
  }
  FVoid.Clear();

  if (FPrices.Count() == 0) {
    FOutlier.SetHistoryStart(TTradeDate());
    return false;
  }
  const TFSymbol_Prices& oldest = FPrices[FPrices.Count() - 1];
  FOutlier.SetHistoryStart(oldest.Datum);
  if (yahoo) {
    double e = std::fabs(1.0 - oldest.AdjClose / oldest.CalcAdjClose) * 1000.0;
    if (!(e <= kAdjCloseErrorMax)) e = kAdjCloseErrorMax;
    if (e > kAdjCloseTolerance) FOutlier.SetAdjClose(static_cast<int>(std::lround(e)));
  }
  FCompanyHistory.DateStart = oldest.Datum;
  FCompanyHistory.DateEnd = FPrices[0].Datum;
  FCompanyHistory.Status =
      FCompanyHistory.DateEnd < FCalendar.LastTradingDate() ? ysNotActive : ysOK;
  return true;
}

void TSymbolQuotes::Interpolate(const TFSymbol_Prices& ARow) {
  if (FVoid.Count() == 0 || FPrices.Count() == 0) return;
  const TFSymbol_Prices later = FPrices[FPrices.Count() - 1];
  const double n = FVoid.Count() + 1;
  const double stepCalc = (ARow.CalcAdjClose - later.CalcAdjClose) / n;
  const double stepAdj = (ARow.AdjClose - later.AdjClose) / n;
  const double stepDTL = (ARow.DTL - later.DTL) / n;
  TFSymbol_Prices base = later;
  base.Symbol = CutSymbol(later.Symbol + "(I)");
  for (const TVoidData& missing : FVoid) {
    base.Datum = missing.datum;
    base.DTL += stepDTL;
    base.AdjClose += stepAdj;
    base.CalcAdjClose += stepCalc;
    base.Split = missing.Split;
    base.DivPerShare = missing.DivPerShare;
    base.USP = base.CalcAdjClose / missing.AdjustFactor;
    FPrices.Add(base);
  }
}

void TSymbolQuotes::UpdatePricesNorm() {
  const int count = FPrices.Count();
  Reserve(FPricesNorm, count);
  const double k = 1.0 / FPrices[count - 1].CalcAdjClose;
  double s = 1.0, d = 0;
  TFSymbol_PricesNorm norm;
  for (int i = count - 1; i >= 0; --i) {
    const TFSymbol_Prices& row = FPrices.begin()[i];
    // The symbol changes only around gaps, where the interpolated rows'
    // mark makes it longer (or, cut to ten characters, different at the end).
    if (norm.Symbol.size() != row.Symbol.size() ||
        (!row.Symbol.empty() && norm.Symbol.back() != row.Symbol.back()))
      norm.Symbol = row.Symbol;
    norm.Datum = row.Datum;
    norm.DTL = row.DTL;
    norm.USP = row.USP;
    norm.AdjClose = k * row.CalcAdjClose;
    norm.CSplit = s;
    norm.CDivPerShare = d;
    FPricesNorm.Add(norm);
    // Events are recorded on the last trading day before they take effect.
    if (row.Split != 1) {
      s *= row.Split;
      d /= row.Split;
    }
    if (row.DivPerShare != 0) d += row.DivPerShare;
  }
}

void TSymbolQuotes::UpdateShareData(TShareDataList& AList) {
  const int firstWeek = FPricesNorm[0].Datum.Week();
  const int lastWeek = FPricesNorm[FPricesNorm.Count() - 1].Datum.Week();
  AList.Clear();
  AList.SetCapacity(lastWeek - firstWeek + 1);
  AList.SetOffset(firstWeek);
  TDrawDown drawDown;
  TBufferAverage average(FADTLdays);

  int week = firstWeek;
  TTradeDate firstDay = FCalendar.FirstTradingDate(week);
  TTradeDate lastDay = FCalendar.LastTradingDate(week);
  TShareWeekData record;
  bool hasData = false;
  for (const TFSymbol_PricesNorm& row : FPricesNorm) {
    double adtl = 0;
    const bool filled = average.Add(adtl, row.DTL);
    const int w = row.Datum.Week();
    if (w != week) {
      AList.Add(record);
      record.Clear();
      for (int between = week + 1; between < w; ++between) AList.Add(record);
      week = w;
      firstDay = FCalendar.FirstTradingDate(week);
      lastDay = FCalendar.LastTradingDate(week);
      hasData = false;
    }
    const TShareDayData day{row.USP, row.AdjClose, row.CSplit, row.CDivPerShare};
    if (row.Datum == firstDay) {
      record.ShareValue[FTDoW] = day;
      record.WeekStatus &= static_cast<std::uint8_t>(~wfNoFirstDay);
      hasData = true;
    }
    if (row.Datum == lastDay) {
      if (filled)
        record.ADTL = Round6(adtl);
      else
        record.WeekStatus |= wfNoADTL;
      record.ShareValue[LTDoW] = day;
      record.Risk = drawDown.Max(row.AdjClose);
      record.MAR = WeekMAR(record.Risk, w - firstWeek, row.AdjClose);
      record.WeekStatus &= static_cast<std::uint8_t>(~wfNoLastDay);
      hasData = true;
    }
  }
  if (hasData) AList.Add(record);
}

}  // namespace orv
