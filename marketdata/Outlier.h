// TOutlier: what the weekly calculation found wrong in one symbol's daily
// history (the Outliers table's row) and whether that needs storing.
#pragma once

#include <string>

#include "core/TradeDate.h"
#include "store/Outliers.h"

namespace orv {

class TOutlier {
 public:
  // Every operation but SetHistoryStart marks the record changed.
  void Clear();
  void SetNotActive();
  void SetZero();
  void SetVoid();
  void AddInterpolated(int ADays);
  // Jump = ASize x 100, rounded (limited to the integer range; 0 for no number).
  void SetJump(double ASize);
  void SetOddOneOut(TTradeDate ADate);
  void SetAdjClose(int AError);
  void AddStockDividendError();
  void SetHistoryStart(TTradeDate ADate);

  bool Changed() const { return FChanged; }
  void SetChanged(bool AChanged) { FChanged = AChanged; }
  bool InDatabase() const { return FInDatabase; }
  void SetInDatabase(bool AInDatabase) { FInDatabase = AInDatabase; }
  const TFOutliers& Data() const { return FData; }
  void SetData(const TFOutliers& AData) { FData = AData; }
  const TSymbol& Symbol() const { return FData.Symbol; }
  void SetSymbol(const TSymbol& ASymbol) { FData.Symbol = ASymbol; }
  // The "yyyymmdd" text as a date; the empty date when it holds none.
  TTradeDate HistoryStart() const;

 private:
  bool FChanged = false;
  bool FInDatabase = false;
  TFOutliers FData;
};

}  // namespace orv
