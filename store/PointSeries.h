// A plain x/y point series: what the store reads into and writes from chart
// series (the volatility curve, symbols per week). The GUI copies it into its
// chart objects.
#pragma once

#include <vector>

namespace orv {

struct TSeriesPoint {
  double X = 0;
  double Y = 0;
};

class TPointSeries {
 public:
  void Clear() { FPoints.clear(); }
  void Add(double AX, double AY) { FPoints.push_back({AX, AY}); }
  int Count() const { return static_cast<int>(FPoints.size()); }
  const TSeriesPoint& operator[](int AIndex) const {
    return FPoints[static_cast<std::size_t>(AIndex)];
  }
  const std::vector<TSeriesPoint>& Points() const { return FPoints; }

 private:
  std::vector<TSeriesPoint> FPoints;
};

}  // namespace orv
