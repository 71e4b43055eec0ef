// TCurveStatistics: the figures a wallet collects for one back-test curve.
#pragma once

#include "core/RiskReward.h"

namespace orv {

struct TCurveStatistics {
  bool BailOut = false;
  float YTD = 0;
  float HpTD = 0;
  float PickingAccuracy = 0;
  float AveragePortfolioSize = 0;
  float StockTurnover = 0;
  float PortfolioWinRatio = 0;
  TRiskReward RiskReward;
  float DrawDownConstWK = 0;

  // HpTD and DrawDownConstWK are left alone: their producer always sets them.
  // The risk/reward week is kept.
  void Clear() {
    BailOut = false;
    YTD = 0;
    PickingAccuracy = 0;
    AveragePortfolioSize = 0;
    StockTurnover = 0;
    PortfolioWinRatio = 0;
    RiskReward.Clear();
  }
};

}  // namespace orv
