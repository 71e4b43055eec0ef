// TAccount: the cash side of a simulated account - cash, the margin blocked
// for short positions, the position ratios a trade may hold and the amount
// each stock receives.
#pragma once

#include "core/TradeDate.h"
#include "engine/Gameplan.h"
#include "store/Broker.h"

namespace orv {

// The fractions of the capital held long, sold short and blocked as margin.
struct TPositionRatios {
  double Long = 0;
  double Short = 0;
  double Margin = 0;
};

class TAccount {
 public:
  TAccount(const TFGameplans& APlan, TInvestment AInvestment, const TFBroker& ABroker);

  // The ratios that leave a net cash value of zero after opening; AHedgeRatio
  // is short/long as a fraction. All zero for a short exposure without an
  // initial margin requirement (it would be unlimited).
  static TPositionRatios GetPositionRatios(TTrade ATrade, double AHedgeRatio,
                                           const TFBroker& ABroker);
  static TPositionRatios GetPositionRatios(const TFGameplans& APlan, const TFBroker& ABroker);
  // The fixed amount per stock of a constant-investment curve.
  static double ConstantInvestmentPerStock(const TFGameplans& APlan, const TFBroker& ABroker);

  // The amount per stock when AStockCount stocks are held.
  double InvestmentPerStock(int AStockCount) const;
  // Shares held long serve as collateral up to the initial margin of the shorts.
  void UpdateMargin(double ALongPosition, double AShortPosition);

  double NetCashValue() const { return Cash - Margin; }
  double NetLiquidationValue() const { return Cash + CurrentMarketValue; }
  double InitialCapital() const { return FInitialCapital; }
  const TPositionRatios& Ratios() const { return FRatios; }
  // False when the broker's margin rules give the trade no finite position.
  bool Usable() const { return FUsable; }

  double Cash = 0;                // includes the proceeds of short sales
  double Margin = 0;              // blocked for short positions
  TTradeDate Datum;               // last valuation
  double ShortLoanFee = 0;        // per week, as a fraction
  double CurrentMarketValue = 0;  // all positions, shorts negative

 private:
  void InitializeIPS(int APFSize);

  double FInitialCapital = 0;
  TTrade FTrade = ttLong;
  TInvestment FInvestment = tiCompound;
  double Fimr = 1;
  double Fscr = 1;
  TPositionRatios FRatios;
  double FIPSconstant = 0;
  double FIPScompoundRatio = 1;
  bool FSCR_IMRonly = true;
  bool FUsable = true;
};

}  // namespace orv
