// TCompareCurves: the "Compare curves" window - the difference between a
// constant-investment curve (5, 7 or, with optimal weighting, 9) and the
// benchmark's constant-investment cash curve, paired by date.
#pragma once

#include <QWidget>
#include <functional>

#include "engine/Gameplan.h"
#include "marketdata/DateSeries.h"

class QComboBox;
class QChartView;
class QLineEdit;

namespace orv {

class TCompareCurves : public QWidget {
  Q_OBJECT
 public:
  // The performance tab's curve series by curve number (nullptr: none).
  using TCurveSource = std::function<const TDateSeries*(int ACurve)>;

  // Refreshes the one window while it is shown; AForce (the "Compare"
  // button) creates or shows it. A "Hold" plan closes it. A new window opens
  // beside AParent's window.
  static void Open(bool AForce, const TFGameplans& APlan, TCurveSource ASource,
                   QWidget* AParent = nullptr);
  // The top-left corner of a window of ASize beside AOwner's frame on
  // AScreen: right of it, else left of it, else the screen's lower right.
  static QPoint BesidePosition(const QRect& AOwner, const QSize& ASize, const QRect& AScreen);
  // Frees the window when it exists.
  static void Close();
  static TCompareCurves* Instance();

  explicit TCompareCurves(QWidget* AParent = nullptr);

  void Initialize(const TFGameplans& APlan, TCurveSource ASource);
  QComboBox* Curve() const { return cbCurve; }
  QLineEdit* Benchmark() const { return edBenchmark; }
  QChartView* Chart() const { return FChart; }
  // The points drawn: x in ms since 1970 (UTC), y the difference.
  QList<QPointF> Points() const;

 protected:
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void CurveChange();

  TFGameplans FPlan;
  TCurveSource FSource;
  QComboBox* cbCurve;
  QLineEdit* edBenchmark;
  QChartView* FChart;
};

}  // namespace orv
