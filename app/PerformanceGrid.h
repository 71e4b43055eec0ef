// TPerformanceGrid: the statistics grid of the "Performance" tab - one label
// per cell of the non-visual TStatisticsGrid, the containers of tables 1 and
// 3 and of the optimal-weighting column, and the check boxes that show or
// hide each curve. Writing a cell of Grid() updates its label.
#pragma once

#include <functional>
#include <map>

#include "analysis/CustomPerformance.h"
#include "analysis/StatisticsGrid.h"

class QCheckBox;
class QLabel;
class QWidget;

namespace orv {

class TPerformanceGrid {
 public:
  // ASeries: the curves the show boxes stand for (their Active flags follow
  // the boxes).
  explicit TPerformanceGrid(TLineSeriesList& ASeries);

  // The grid's own widget ("rectStatistics"), to be placed by the tab.
  QWidget* Widget() const { return FrectStatistics; }
  // The labels and the show boxes; AShownCurves: one bit per curve shown.
  void Create(int AShownCurves);

  TStatisticsGrid& Grid() { return FGrid; }
  QLabel* CellLabel(int AId) const;
  QCheckBox* ShowBox(TCurve ACurve) const;
  QWidget* CompoundStatistics() const { return FloStatisticsCompound; }
  QWidget* MarketTimingStatistics() const { return FloStatisticsMarketTiming; }
  QWidget* OptimalStatistics() const { return FloStatisticsOW; }

  // The compounded statistics of ASeries into its column.
  void WriteCompound(const TCurveSeries& ASeries, int AHoldingPeriod);

  // A show box was toggled by the user.
  std::function<void(TCurve, bool)> OnShowCurve;

 private:
  void CreateGrid();
  void CreateShowBoxes(int AShownCurves);

  TLineSeriesList& FSeries;
  TStatisticsGrid FGrid;
  QWidget* FrectStatistics = nullptr;
  QWidget* FloStatisticsOW = nullptr;
  QWidget* FloStatisticsCompound = nullptr;
  QWidget* FloStatisticsMarketTiming = nullptr;
  std::map<int, QLabel*> FLabels;
  std::map<int, QCheckBox*> FShow;
};

}  // namespace orv
