// A broker cost profile (the Broker table's row): costs, dividend tax and
// margin rules; one profile is active.
#pragma once

#include <charconv>
#include <string>

namespace orv {

struct TFBroker {
  std::string Name;
  bool Active = false;
  float TransactionCosts = 0;          // dollars per transaction
  float StockBorrowingCosts = 0;       // % per year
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

// A cost as the Broker table stores it: six significant digits (its "%g"
// form), so 0.1 is kept as 0.1 and not as the single's binary neighbour.
inline double StoredCost(float AValue) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::general, 6);
  double out = AValue;
  std::from_chars(buf, res.ptr, out);
  return out;
}

}  // namespace orv
