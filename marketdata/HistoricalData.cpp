/*
 * Holds a symbol's price rows, stored newest first, with its dividend and split lists, and replays
 * those events while a caller walks the days. UpdateClosePrices turns split-adjusted closes into
 * unsplit prices. Two pending cursors, one per event list, are reset by PendingInit and advanced
 * by Pop. Each popped split or dividend divides the running FAdjustFactor, which Adjust multiplies
 * into the computed adjusted closes. SaveAsTXT reuses the same cursors to interleave events with
 * rows, so it restarts any walk in progress.
 */
#include "marketdata/HistoricalData.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "core/OutputFiles.h"
#include "marketdata/CsvText.h"
#include "marketdata/SymbolFile.h"

namespace orv {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The tolerance of the run-time's default zero test for doubles.
constexpr double kZeroTolerance = 1e-12;

// Values within 1e-12 of zero count as zero; GetNext uses this to flag zero prices.
bool IsZero(double AValue) { return std::fabs(AValue) <= kZeroTolerance; }

// A restored dividend of this much per share or more is taken for a data error.
constexpr double kDividendLimit = 3.0;

}  // namespace

THistoricalData::THistoricalData() {
  Clear();
  FProvider = prNone;
}

void THistoricalData::Clear() {
  FHistory.Clear();
  FList.Clear();
  FSplit.Clear();
  // Each pending slot gets index 0, a default date and NaN; PendingInit must load real events
  // before Pop is used.
  for (auto& pending : FPending) pending = TPending{0, TDateValue{TTradeDate(), kNaN}};
  FNext = 0;
  FAdjustFactor = 1.0;
  FESplit = 1.0;
}

void THistoricalData::InvertSplits() {
  // Every factor of a Yahoo split document is old shares per new share, so
  // all of them turn; the size of one factor says nothing about the others
  // (a reverse split, 1:10, reads as 10 and becomes 0.1).
  for (TDateValue& split : FSplit)
    if (split.Value != 0) split.Value = 1.0 / split.Value;
}

void THistoricalData::DividendsAdjustForSplit() {
  // Without dividends or splits, the list is left untouched, including any dividend at or above
  // kDividendLimit.
  if (FList.Count() == 0 || FSplit.Count() == 0) return;
  TDateValueSortlist dividends;
  dividends.Assign(FList);
  FList.Clear();
  double m = 1.0;
  int d = 0, s = 0;
  // Scales a dividend by the product of splits folded in so far, and drops it once the result
  // reaches 3.0 or more.
  auto keep = [this, &m](TDateValue AValue) {
    AValue.Value *= m;
    if (AValue.Value < kDividendLimit) FList.Add(AValue);
  };
  // Assumes both lists run newest first: each split is folded in as soon as a dividend older than
  // it appears. With a split factor of 0.5, a dividend of 1.0 from before the split is kept as
  // 0.5, while later dividends stay unchanged.
  while (d < dividends.Count() && s < FSplit.Count()) {
    if (dividends[d].Datum >= FSplit[s].Datum) {
      keep(dividends[d++]);
    } else {
      m *= FSplit[s++].Value;
    }
  }
  while (d < dividends.Count()) keep(dividends[d++]);
}

void THistoricalData::UpdateClosePrices() {
  if (FHistory.Count() == 0) return;
  int k = 0;
  TTradeDate s = FSplit.Count() == 0 ? TTradeDate() : FSplit[0].Datum;
  double b = 1.0;
  for (THistoricalPrice& row : FHistory) {
    // Walking rows newest first, each split multiplies b once the rows pass below its date. A
    // split value of 2 makes every older row's USP twice its SAdjClose.
    if (row.Datum < s) {
      b *= FSplit[k].Value;
      ++k;
      s = k < FSplit.Count() ? FSplit[k].Datum : TTradeDate();
    }
    row.USP = b * row.SAdjClose;
    // Close and volume are both split-adjusted, so their product is the value traded.
    row.DTL = row.SAdjClose * (row.DTL * 1e-6);
  }
}

bool THistoricalData::GetStartDate(TTradeDate& ADate) const {
  if (FHistory.Count() == 0) return false;
  ADate = FHistory[FHistory.Count() - 1].Datum;
  return true;
}

bool THistoricalData::GetEndDate(TTradeDate& ADate) const {
  if (FHistory.Count() == 0) return false;
  ADate = FHistory[0].Datum;
  return true;
}

// Past the list's end, the slot gets a default date and NaN; Pop checks Index before using it.
void THistoricalData::LoadPending(TPending& APending, const TDateValueSortlist& AList) {
  if (APending.Index < AList.Count())
    APending.Event = AList[APending.Index];
  else
    APending.Event = TDateValue{TTradeDate(), kNaN};
}

namespace {

// Keeps the order of what stays, so a sorted list stays sorted.
template <typename TList>
void DropDaysAfter(TList& AList, TTradeDate ADay) {
  const auto kept = std::remove_if(AList.begin(), AList.end(),
                                   [ADay](const auto& ARow) { return ADay < ARow.Datum; });
  // remove_if keeps the survivors at the front, and SetCount truncates the list after them.
  AList.SetCount(static_cast<int>(kept - AList.begin()));
}

}  // namespace

void THistoricalData::DropAfter(TTradeDate ADay) {
  DropDaysAfter(FHistory, ADay);
  DropDaysAfter(FList, ADay);
  DropDaysAfter(FSplit, ADay);
  // The event lists changed, so both cursors restart from their first event.
  PendingInit();
}

void THistoricalData::PendingInit() {
  FPending[0].Index = 0;
  LoadPending(FPending[0], FList);
  FPending[1].Index = 0;
  LoadPending(FPending[1], FSplit);
}

// Pops one event, and only while ADate is earlier than the event's date, so callers loop to catch
// up. An event on day 100 pops for ADate 99 but not for ADate 100.
bool THistoricalData::Pop(TDateValue& AValue, TTradeDate ADate, THistoryEvent AEvent) {
  if (AEvent != yeDividend && AEvent != yeSplit) return false;
  const bool dividend = AEvent == yeDividend;
  TPending& pending = FPending[dividend ? 0 : 1];
  const TDateValueSortlist& list = dividend ? FList : FSplit;
  if (pending.Index >= list.Count() || !(ADate < pending.Event.Datum)) return false;
  AValue = pending.Event;
  ++pending.Index;
  LoadPending(pending, list);
  return true;
}

bool THistoricalData::GetNext(THistoryResult& AKind, TFSymbol_Prices& APrice) {
  AKind = ypNone;
  if (FNext >= FHistory.Count()) return false;
  const THistoricalPrice& row = FHistory.begin()[FNext++];
  // A NaN row returns true with ypNone, so the caller skips it and keeps reading; false comes only
  // at the end of the rows.
  if (std::isnan(row.USP)) return true;
  // A zero price is reported as ypZero without filling APrice; for Yahoo, a zero AdjClose also
  // counts.
  if ((FProvider == prYahoo && IsZero(row.AdjClose)) || IsZero(row.USP)) {
    AKind = ypZero;
    return true;
  }
  APrice.Datum = row.Datum;
  APrice.USP = row.USP;
  APrice.DTL = row.DTL;
  APrice.AdjClose = row.AdjClose;
  APrice.Split = 1.0;
  APrice.DivPerShare = 0;
  APrice.DPSyahoo = 0;
  AKind = ypPrices;
  return true;
}

TSplitAndDividendType THistoricalData::ApplySplits(TTradeDate ADate, double& ASplit) {
  TSplitAndDividendType result = sadNONE;
  TDateValue split;
  while (Pop(split, ADate, yeSplit)) {
    FAdjustFactor /= split.Value;
    ASplit *= split.Value;
    result = sadSplit;
  }
  return result;
}

bool THistoricalData::ApplyDividends(TTradeDate ADate, double ACloseExDivDate,
                                     double& ADivPerShare) {
  TDateValue dividend;
  if (!Pop(dividend, ADate, yeDividend)) return false;
  ADivPerShare = dividend.Value;
  while (Pop(dividend, ADate, yeDividend)) ADivPerShare += dividend.Value;
  FAdjustFactor /= ADivPerShare / ACloseExDivDate + 1.0;
  return true;
}

TSplitAndDividendType THistoricalData::PopSplit(TFSymbol_Prices& ANewPrice, bool Force) {
  if (!Force) return ApplySplits(ANewPrice.Datum, ANewPrice.Split);
  TDateValue split;
  // With Force, the price's date is not used: at most one split is popped, judged against a
  // default TTradeDate.
  if (!Pop(split, TTradeDate(), yeSplit)) return sadNONE;
  FAdjustFactor /= split.Value;
  ANewPrice.Split *= split.Value;
  return sadSplit;
}

TSplitAndDividendType THistoricalData::PopSplit(TVoidData* ANewPrice) {
  if (!ANewPrice) return sadNONE;
  return ApplySplits(ANewPrice->datum, ANewPrice->Split);
}

TSplitAndDividendType THistoricalData::Adjust(TFSymbol_Prices& ANewPrice, double ACloseExDivDate) {
  TSplitAndDividendType result = PopSplit(ANewPrice, false);
  // Splits are applied before dividends, and a dividend on the same day overrides the split
  // result. CalcAdjClose uses the factor after both.
  if (ApplyDividends(ANewPrice.Datum, ACloseExDivDate, ANewPrice.DivPerShare)) result = sadDividend;
  ANewPrice.CalcAdjClose = FAdjustFactor * ANewPrice.USP;
  return result;
}

TSplitAndDividendType THistoricalData::Adjust(TVoid& AVoid, double ACloseExDivDate) {
  TSplitAndDividendType result = sadNONE;
  for (TVoidData& day : AVoid) {
    // result is overwritten for each day, so the return value reflects only the last day.
    result = PopSplit(&day);
    if (ApplyDividends(day.datum, ACloseExDivDate, day.DivPerShare)) result = sadDividend;
    day.AdjustFactor = FAdjustFactor;
  }
  return result;
}

void THistoricalData::AddStockDividend(TFSymbol_Prices& ANewPrice, double ASPratio,
                                       double USPratio) {
  // A stock dividend acts like a split: with ratios 1.0 and 1.05 the factor is divided by 1.05,
  // and FESplit accumulates it.
  const double q = USPratio / ASPratio;
  FAdjustFactor /= q;
  FESplit *= q;
  ANewPrice.Split = q;
  ANewPrice.CalcAdjClose = FAdjustFactor * ANewPrice.USP;
}

bool THistoricalData::GetAdjClosePrices(TDateValueList& AList, TSortOrder ASortOrder) const {
  AList.Clear();
  if (FHistory.Count() == 0) return false;
  AList.SetCapacity(FHistory.Count());
  // DESC copies the stored newest-first order; any other order reverses it.
  if (ASortOrder == DESC) {
    for (int i = 0; i < FHistory.Count(); ++i) AList.Add(FHistory[i].Datum, FHistory[i].AdjClose);
  } else {
    for (int i = FHistory.Count() - 1; i >= 0; --i)
      AList.Add(FHistory[i].Datum, FHistory[i].AdjClose);
  }
  return true;
}

namespace {

const char* ProviderShortName(TProvider AProvider) {
  switch (AProvider) {
    case prYahoo:
      return "Yahoo";
    case prCSI:
      return "CSI";
    default:
      return "";
  }
}

void WriteEventLine(std::ofstream& AOut, const TDateValue& AEvent, const char* AKind) {
  AOut << AEvent.Datum.AsYahooDateString() << '\t' << AEvent.Datum.Days << '\t' << AKind
       << FormatFloatPicture(AEvent.Value, 5, true) << '\n';
}

}  // namespace

bool THistoricalData::SaveAsTXT(std::string& APath) {
  if (FHistory.Count() == 0) return false;
  // The symbol becomes part of a file name.
  if (!IsSafeFileSymbol(FSymbol)) return false;
  // Restarts the event cursors so that the events can be written beside their rows; this discards
  // the position of any adjustment walk.
  PendingInit();
  // APath is extended in place, so the caller passes the directory prefix. Symbol ABC from Yahoo
  // gives "ABC_Yahoo.txt".
  APath += FSymbol + "_" + ProviderShortName(FProvider) + ".txt";
  if (!OutputFileRefusal(APath).empty()) return false;
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << FSymbol << "\tTradeDate\tDTL\tAdjClose\tSAdjClose\tUSP\n";
  auto money = [](double AValue) { return FormatFloatPicture(AValue, 2, false); };
  for (int i = 0; i < FHistory.Count(); ++i) {
    const THistoricalPrice& row = FHistory[i];
    TDateValue event;
    while (Pop(event, row.Datum, yeSplit)) WriteEventLine(out, event, "SPLIT\t");
    while (Pop(event, row.Datum, yeDividend)) WriteEventLine(out, event, "DIVIDEND\t");
    out << row.Datum.AsYahooDateString() << '\t' << row.Datum.Days << '\t' << money(row.DTL) << '\t'
        << money(row.AdjClose) << '\t' << money(row.SAdjClose) << '\t' << money(row.USP) << '\n';
  }
  // After the rows, both event lists are written in full.
  out << "date\tDiv/share\n";
  for (int i = 0; i < FList.Count(); ++i) WriteEventLine(out, FList[i], "");
  out << "date\tSplit\n";
  for (int i = 0; i < FSplit.Count(); ++i) WriteEventLine(out, FSplit[i], "");
  // The result reflects the stream state after flushing, so a failed write returns false.
  return static_cast<bool>(out.flush());
}

}  // namespace orv
