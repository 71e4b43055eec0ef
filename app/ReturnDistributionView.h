// The return distribution chart: the histogram of one constant-investment
// curve's returns per holding period, with its curve list, laid over the
// stock-count chart and switched with it.
#pragma once

#include <QWidget>
#include <functional>

#include "analysis/MarketTiming.h"

class QChart;
class QChartView;
class QComboBox;
class QLineSeries;
class QValueAxis;

namespace orv {

class TReturnDistribution : public QWidget, public TCustomReturnDistribution {
  Q_OBJECT
 public:
  // ALayout is the stock-count area: the panel takes its place and size in
  // the same parent, hidden. Without it, an ordinary child of AParent.
  explicit TReturnDistribution(QWidget* ALayout, QWidget* AParent = nullptr);

  // Detaches the bars, recomputes and, when that worked, draws them again.
  bool BarSeries() override;
  void Show(bool AActive) { setVisible(AActive); }
  QComboBox* ComboCurve() const { return FcbCurve; }
  // Raised with the index of the entry picked in the curve list.
  void SetOnSelectCurve(std::function<void(int)> A) { FOnSelectCurve = std::move(A); }
  QChart* Chart() const { return FChart; }
  // The drawn bars: one spike per whole percent.
  QLineSeries* Bars() const { return FBars; }

 protected:
  void resizeEvent(QResizeEvent* AEvent) override;

 private:
  QChartView* FView = nullptr;
  QChart* FChart = nullptr;
  QComboBox* FcbCurve = nullptr;
  QLineSeries* FBars = nullptr;
  QValueAxis* FReturnAxis = nullptr;
  QValueAxis* FCountAxis = nullptr;
  std::function<void(int)> FOnSelectCurve;
};

// The entries of the curve list after a back test: the net liquidation value
// of curves 6, 8 and, with optimal weighting, 10, under the names of their
// runs.
std::vector<std::pair<TCurve, const char*>> ReturnDistributionCurves(bool AOptWeighting);

}  // namespace orv
