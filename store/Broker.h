// A broker cost profile (the Broker table's row): costs, dividend tax and
// margin rules; one profile is active.
#pragma once

#include <string>

namespace orv {

struct TFBroker {
  std::string Name;
  bool Active = false;
  float TransactionCosts = 0;     // dollars per transaction
  float StockBorrowingCosts = 0;  // % per year
  int InitialMarginRequirement = 100;  // %
  int ShareCollateralRatio = 100;      // %
  int DividendTax = 0;                 // %

  // "<default>", not active, no costs, 100 % margin and collateral, no tax.
  static TFBroker Defaults() {
    TFBroker b;
    b.Name = "<default>";
    return b;
  }
  bool operator==(const TFBroker&) const = default;
};

}  // namespace orv
