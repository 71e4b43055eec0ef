// TValueSeries: a read-only view of a series as the curve statistics read it,
// through its number of points and the value of point i. It adapts the point
// lists of the store, the dated benchmark curves and plain vectors alike.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "marketdata/DateSeries.h"
#include "store/PointSeries.h"

namespace orv {

class TValueSeries {
 public:
  // AValue(i) for 0 <= i < ACount; it must stay valid while the view is used.
  TValueSeries(int ACount, std::function<double(int)> AValue)
      : FCount(ACount < 0 ? 0 : ACount), FValue(std::move(AValue)) {}
  // The y values of a chart point list.
  TValueSeries(const TPointSeries& ASeries)
      : TValueSeries(ASeries.Count(), [&ASeries](int i) { return ASeries[i].Y; }) {}
  TValueSeries(const TDateSeries& ASeries)
      : TValueSeries(ASeries.Count(), [&ASeries](int i) {
          return ASeries.Points[static_cast<std::size_t>(i)].Value;
        }) {}
  TValueSeries(const std::vector<double>& AValues)
      : TValueSeries(static_cast<int>(AValues.size()),
                     [&AValues](int i) { return AValues[static_cast<std::size_t>(i)]; }) {}

  // The view keeps a reference: no temporaries.
  TValueSeries(TPointSeries&&) = delete;
  TValueSeries(TDateSeries&&) = delete;
  TValueSeries(std::vector<double>&&) = delete;

  int Count() const { return FCount; }
  double Value(int AIndex) const { return FValue(AIndex); }

 private:
  int FCount;
  std::function<double(int)> FValue;
};

}  // namespace orv
