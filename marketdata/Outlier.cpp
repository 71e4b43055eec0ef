#include "marketdata/Outlier.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orv {

void TOutlier::Clear() {
  FData = TFOutliers();
  FChanged = false;
  FInDatabase = false;
}

void TOutlier::SetNotActive() {
  FData.NotActive = true;
  FChanged = true;
}

void TOutlier::SetZero() {
  FData.Zero = true;
  FChanged = true;
}

void TOutlier::SetVoid() {
  FData.Void = true;
  FChanged = true;
}

void TOutlier::AddInterpolated(int ADays) {
  FData.Interpolated += ADays;
  FChanged = true;
}

void TOutlier::SetJump(double ASize) {
  // A step to or from a broken price may be huge or no number at all; the
  // record only needs to show that the walk stopped on a jump.
  const double percent = std::round(ASize * 100.0);
  constexpr double kMax = std::numeric_limits<int>::max();
  if (std::isnan(percent))
    FData.Jump = 0;
  else
    FData.Jump = static_cast<int>(std::clamp(percent, -kMax, kMax));
  FChanged = true;
}

void TOutlier::SetOddOneOut(TTradeDate ADate) {
  FData.OddOneOut = ADate.AsYahooDateString();
  FChanged = true;
}

void TOutlier::SetAdjClose(int AError) {
  FData.AdjClose = AError;
  FChanged = true;
}

void TOutlier::AddStockDividendError() {
  ++FData.StockDividendErrors;
  FChanged = true;
}

void TOutlier::SetHistoryStart(TTradeDate ADate) { FData.HistoryStart = ADate.AsYahooDateString(); }

TTradeDate TOutlier::HistoryStart() const {
  TTradeDate date;
  TTradeDate::YahooToDate(date, FData.HistoryStart);
  return date;
}

}  // namespace orv
