// Rank weights: the share of the investment per stock that each rank of a
// portfolio receives (equal, price-following or optimised), and their
// conversion into amounts and share numbers for a held stock list.
#pragma once

#include <vector>

#include "engine/GameplanTypes.h"
#include "engine/OWRatios.h"
#include "engine/StockList.h"

namespace orv {

struct TRankingParam {
  int PFSize = 0;
  TTradingDays TradingDay = LTDoW;
  TWalletCalculationMode CalculationMode = tmDefault;
  TTrade Trade = ttLong;
  float ShortLongRatio = 0;  // short/long as a fraction
  TWeighting Weighting = twEqual;
  TPriceWeighting PriceWeighting = pwUSP;
  const TOWRatios* OWRatios = nullptr;  // not owned; only for twOptimized
};

// One ratio per rank: the long ranks come first, a long-short trade's short
// ranks follow and carry negative ratios.
class TRankRatios {
 public:
  explicit TRankRatios(const TRankingParam& AParam);
  virtual ~TRankRatios() = default;

  void InitEqual();
  void InitPrice();
  void InitOptimized();

  // 0 for a rank outside the portfolio.
  float GetRatio(int ARank) const;
  bool GetRatio(float& ARatio, int ARank) const {
    ARatio = GetRatio(ARank);
    return true;
  }

  // Scales the long slots to average 1 (-1 for short trades) over ACount
  // picks, and a long-short trade's short slots to average -ShortLongRatio.
  void Normalize(int ACount);
  // Slots from the Friday prices of the stocks, then normalised.
  void UpdatePW(const TStockList& AList);
  // Slots from the weighting interval of AWeek; thresholded, not normalised.
  void UpdateOW(int AWeek);

  const TRankingParam& Param() const { return FParam; }
  int PFSize() const { return static_cast<int>(FRatio.size()); }
  // The number of long slots.
  int LongSlots() const;
  int WeightingInterval() const { return FWeightingInterval; }

 protected:
  std::vector<float> FRatio;
  TRankingParam FParam;
  TTradingDays FReferenceDay = LTDoW;  // ratios always come from the Friday values
  int FWeightingInterval = -1;

 private:
  float Sign() const { return FParam.Trade == ttShort ? -1.0f : 1.0f; }
};

class TRankNumbers : public TRankRatios {
 public:
  explicit TRankNumbers(const TRankingParam& AParam) : TRankRatios(AParam) {}

  // Remembers the list (not owned) and the investment per stock, and updates
  // the ratios for price or optimised weighting.
  void Update(const TStockList& AList, double AInvestmentPerStock, int AWeek);

  // The amount for the stock at list position Index; false (0) when its
  // values for the trading day are missing.
  bool GetAmountAdj(double& AAmount, int Index) const;
  // The number of shares for the stock at list position Index (negative when
  // short); false (0) without a usable Friday price.
  bool GetNumber(double& ANumber, int Index) const;

 private:
  const TStockData* Stock(int Index) const;

  const TStockList* FStocks = nullptr;
  double FInvestmentPerStock = 0;
};

}  // namespace orv
