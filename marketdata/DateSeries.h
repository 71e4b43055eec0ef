// A titled series of dated values: the benchmark curves the index series
// hands to the performance charts. The GUI turns it into a chart series.
#pragma once

#include <string>
#include <vector>

#include "core/TradeDate.h"

namespace orv {

struct TDatePoint {
  TTradeDate Datum;
  double Value = 0;
};

struct TDateSeries {
  std::string Title;
  std::vector<TDatePoint> Points;

  void Clear() {
    Title.clear();
    Points.clear();
  }
  void Add(TTradeDate ADatum, double AValue) { Points.push_back({ADatum, AValue}); }
  int Count() const { return static_cast<int>(Points.size()); }
};

}  // namespace orv
