// TSymbolQuotes: turns the adjusted daily history of one symbol into its
// weekly quote records (first and last trading day of every week, average
// traded value, drawdown and reward/risk), repairing short gaps and cutting
// the history at defects it cannot repair.
//
// The weeks and trading days are those of the index calendar. One object
// lives in each parse thread and is reused for every symbol it handles.
#pragma once

#include <memory>

#include "marketdata/HistoricalData.h"
#include "marketdata/Outlier.h"
#include "marketdata/SnP500.h"
#include "marketdata/SymbolPrices.h"
#include "store/CompanyHistory.h"
#include "store/Settings.h"
#include "store/ShareWeekData.h"

namespace orv {

class TSymbolQuotes {
 public:
  // Takes MaximumVoid and ADTLdays from the settings (each at least 1). The
  // calendar is only read, and must outlive the object.
  explicit TSymbolQuotes(const TFSettings& ASettings, const TSnP500& ACalendar = TSnP500::Global());
  TSymbolQuotes(const TSymbolQuotes&) = delete;
  TSymbolQuotes& operator=(const TSymbolQuotes&) = delete;

  // The weeks of AHistorical in a new list in AShareData (a list passed in
  // is freed first). False, with AShareData empty, when no daily row was
  // usable. Consumes the history's walk.
  bool Calculate(std::unique_ptr<TShareDataList>& AShareData, THistoricalData& AHistorical);

  const TCompanyHistory& CompanyHistory() const { return FCompanyHistory; }
  const TSymbol& Symbol() const { return FCompanyHistory.Symbol; }
  // Accepted and interpolated daily rows, newest first.
  const TFSymbol_PricesList& Prices() const { return FPrices; }
  // The same rows oldest first, adjusted close normalised to the oldest day.
  const TFSymbol_PricesNormList& PricesNorm() const { return FPricesNorm; }
  const TOutlier& Outlier() const { return FOutlier; }
  TOutlier& Outlier() { return FOutlier; }

  // A larger step between two days counts as a price jump.
  static constexpr double JumpMax = 3.003;
  static constexpr double JumpMin = 0.333;

 private:
  void Clear();
  // The walk over the daily rows with its repairs and checks; false when
  // no row was accepted.
  bool UpdatePrices();
  void UpdatePricesNorm();
  void UpdateShareData(TShareDataList& AList);
  // The missing trading days strictly between ANewer and AOlder, newest
  // first, at most FMaxVoid of them.
  void CollectVoid(TTradeDate ANewer, TTradeDate AOlder);
  // Appends one linearly interpolated row per missing day, between the last
  // row in FPrices and ARow.
  void Interpolate(const TFSymbol_Prices& ARow);

  const TSnP500& FCalendar;
  int FMaxVoid;
  int FADTLdays;
  TVoid FVoid;
  TOutlier FOutlier;
  THistoricalData* FHistorical = nullptr;  // not owned
  TFSymbol_PricesList FPrices;
  TFSymbol_PricesNormList FPricesNorm;
  TCompanyHistory FCompanyHistory;
};

}  // namespace orv
