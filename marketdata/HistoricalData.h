// THistoricalData: the daily history of one symbol as a parser filled it, the
// completion of Yahoo's split-adjusted data, and the newest-first walk that
// applies splits and dividends to a running adjustment factor.
#pragma once

#include <string>
#include <string_view>

#include "core/Provider.h"
#include "core/SortOrder.h"
#include "core/Symbol.h"
#include "core/TradeDate.h"
#include "marketdata/DateValue.h"
#include "marketdata/HistoricalPrice.h"
#include "marketdata/HistoryEvent.h"
#include "marketdata/SymbolPrices.h"

namespace orv {

// What an adjustment step met.
enum TSplitAndDividendType : int { sadNONE = 0, sadSplit = 1, sadDividend = 2 };

// What GetNext delivered.
enum THistoryResult : int {
  ypNone = 0,    // the row has no usable price
  ypPrices = 1,  // a usable row
  ypZero = 2,    // the row holds a zero price
};

class THistoricalData {
 public:
  THistoricalData();

  // Empties rows and events, rewinds every cursor and resets both factors to 1.
  void Clear();

  const TSymbol& Symbol() const { return FSymbol; }
  void SetSymbol(std::string_view ASymbol) { FSymbol = CutSymbol(ASymbol); }
  TProvider Provider() const { return FProvider; }
  void SetProvider(TProvider AProvider) { FProvider = AProvider; }
  THistoricalPriceList& History() { return FHistory; }
  const THistoricalPriceList& History() const { return FHistory; }
  double AdjustFactor() const { return FAdjustFactor; }
  double CSplit() const { return FESplit; }
  TDateValueSortlist& Dividend() { return FList; }
  const TDateValueSortlist& Dividend() const { return FList; }
  TDateValueSortlist& Split() { return FSplit; }
  const TDateValueSortlist& Split() const { return FSplit; }

  // Completion of Yahoo data, in this order.
  // Yahoo's split factors are old shares per new share (2:1 reads 0.5, 1:10
  // reads 10); turns every one into share-count growth (2, 0.1).
  void InvertSplits();
  // Restores each dividend to the amount paid per share on its day.
  void DividendsAdjustForSplit();
  // Rebuilds the unadjusted close and the traded value from the split-adjusted data.
  void UpdateClosePrices();

  // Leaves out the rows, dividends and splits dated after ADay (a collection
  // as of that day); the completion above must have run first.
  void DropAfter(TTradeDate ADay);

  // Oldest and newest row dates; false when there is no row.
  bool GetStartDate(TTradeDate& ADate) const;
  bool GetEndDate(TTradeDate& ADate) const;

  // The walk, newest row first.
  void PendingInit();
  bool GetNext(THistoryResult& AKind, TFSymbol_Prices& APrice);
  TSplitAndDividendType Adjust(TFSymbol_Prices& ANewPrice, double ACloseExDivDate);
  TSplitAndDividendType Adjust(TVoid& AVoid, double ACloseExDivDate);
  // True when the history has any split, consumed or not.
  bool PendingSplit() const { return FSplit.Count() > 0; }
  TSplitAndDividendType PopSplit(TFSymbol_Prices& ANewPrice, bool Force);
  TSplitAndDividendType PopSplit(TVoidData* ANewPrice);
  // A correction for a price step the event lists do not explain.
  void AddStockDividend(TFSymbol_Prices& ANewPrice, double ASPratio, double USPratio);
  // Takes the next event of the kind when ADate lies before it.
  bool Pop(TDateValue& AValue, TTradeDate ADate, THistoryEvent AEvent);

  // (date, provider's adjusted close) of every row, newest first for DESC,
  // else oldest first; false when there is no row.
  bool GetAdjClosePrices(TDateValueList& AList, TSortOrder ASortOrder) const;

  // Writes a tab-separated dump beside APath (APath + symbol + "_" + provider
  // + ".txt") and answers the file name in APath. Leaves the event cursors
  // consumed. False when the file cannot be written.
  bool SaveAsTXT(std::string& APath);

 private:
  struct TPending {
    int Index = 0;
    TDateValue Event;  // date 0 and value NaN when the list is exhausted
  };
  void LoadPending(TPending& APending, const TDateValueSortlist& AList);
  TSplitAndDividendType ApplySplits(TTradeDate ADate, double& ASplit);
  bool ApplyDividends(TTradeDate ADate, double ACloseExDivDate, double& ADivPerShare);

  TSymbol FSymbol;
  TProvider FProvider = prNone;
  THistoricalPriceList FHistory;
  double FAdjustFactor = 1.0;
  double FESplit = 1.0;
  TDateValueSortlist FList;   // cash dividends
  TDateValueSortlist FSplit;  // splits
  TPending FPending[2];       // dividends, splits
  int FNext = 0;
};

}  // namespace orv
