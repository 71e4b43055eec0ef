/*
 * Sets up a simulated account from a game plan and a broker. Broker percentages become fractions,
 * and the position ratios fix how much may be held long, short and blocked as margin.
 * InitializeIPS derives the per-stock amounts once, and InvestmentPerStock uses either the fixed
 * amount or the current liquidation value. UpdateMargin recomputes Margin from the open positions.
 */
#include "engine/Account.h"

#include <algorithm>

namespace orv {

TAccount::TAccount(const TFGameplans& APlan, TInvestment AInvestment, const TFBroker& ABroker)
    : FInitialCapital(APlan.Backtest.InitialCapital),
      FTrade(APlan.Risks.Trade),
      FInvestment(AInvestment),
      Fimr(ABroker.InitialMarginRequirement * 0.01),
      Fscr(ABroker.ShareCollateralRatio * 0.01) {
  // Divides by 100 and by 52, so a broker value of 5.2 becomes 0.001 per week.
  ShortLoanFee = ABroker.StockBorrowingCosts / 5200.0;
  FRatios = GetPositionRatios(APlan, ABroker);
  // Long trades need no margin. Short exposure requires a positive initial margin, otherwise
  // GetPositionRatios returns zeros.
  FUsable = FTrade == ttLong || Fimr > 0;
  InitializeIPS(APlan.Risks.PFSize);
  Cash = FInitialCapital;
}

TPositionRatios TAccount::GetPositionRatios(TTrade ATrade, double AHedgeRatio,
                                            const TFBroker& ABroker) {
  const double i = ABroker.InitialMarginRequirement * 0.01;
  const double s = ABroker.ShareCollateralRatio * 0.01;
  const double h = AHedgeRatio;
  TPositionRatios r;
  switch (ATrade) {
    case ttLong:
      r.Long = 1;
      break;
    case ttShort:
      if (i <= 0) break;
      // For i = 0.5: Short = 2 and Margin = 3. Capital C plus 2C of sale proceeds gives Cash 3C
      // against Margin 3C, so net cash is zero.
      r.Short = 1 / i;
      r.Margin = (i + 1) / i;
      break;
    case ttLongShort: {
      if (i <= 0) break;
      // q is the long collateral credit, capped by the collateral ratio and by the shorts' initial
      // margin. For i = 0.5, s = 0.3, h = 1: q = 0.3, e = 1.2, d = 1.2, so Long = Short ≈ 0.833
      // and Margin = 1.0.
      const double q = std::min(s, h * i);
      const double e = (i + 1) * h - q;
      const double d = 1 - h + e;
      // A non-positive denominator has no finite solution, so the ratios stay zero.
      if (d <= 0) break;
      r.Long = 1 / d;
      r.Short = h * r.Long;
      r.Margin = e * r.Long;
      break;
    }
  }
  return r;
}

TPositionRatios TAccount::GetPositionRatios(const TFGameplans& APlan, const TFBroker& ABroker) {
  return GetPositionRatios(APlan.Risks.Trade, APlan.Risks.HedgeRatio * 0.01, ABroker);
}

double TAccount::ConstantInvestmentPerStock(const TFGameplans& APlan, const TFBroker& ABroker) {
  if (APlan.Risks.PFSize == 0) return 0;
  const TPositionRatios r = GetPositionRatios(APlan, ABroker);
  double ratio = r.Long;
  if (APlan.Risks.Trade == ttShort) ratio = r.Short;
  // Both sides are invested, so the long ratio is doubled.
  if (APlan.Risks.Trade == ttLongShort) ratio = 2 * r.Long;
  return APlan.Backtest.InitialCapital * ratio / APlan.Risks.PFSize;
}

void TAccount::InitializeIPS(int APFSize) {
  switch (FTrade) {
    case ttLong:
      FIPScompoundRatio = 1;
      break;
    case ttShort:
      FIPScompoundRatio = Fimr > 0 ? 1 / Fimr : 0;
      break;
    case ttLongShort:
      FIPScompoundRatio = 2 * FRatios.Long;
      break;
  }
  FIPSconstant = APFSize == 0 ? 0 : FIPScompoundRatio * FInitialCapital / APFSize;
}

double TAccount::InvestmentPerStock(int AStockCount) const {
  if (FInvestment == tiConstant) return FIPSconstant;
  if (AStockCount == 0) return 0;
  // The compound curve spreads the current liquidation value over the stocks held; zero stocks
  // gives 0.
  return NetLiquidationValue() * FIPScompoundRatio / AStockCount;
}

void TAccount::UpdateMargin(double ALongPosition, double AShortPosition) {
  const double a = (Fimr + 1) * AShortPosition;
  // For imr = scr = 0.5, long = short = 100: a = 150, b = min(50, 50) = 50, so Margin = 100.
  const double b = FSCR_IMRonly ? std::min(ALongPosition * Fscr, Fimr * AShortPosition)
                                : std::min(ALongPosition * Fscr, a);
  Margin = a - b;
}

}  // namespace orv
