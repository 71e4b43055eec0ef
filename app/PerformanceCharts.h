// TPerformanceCharts: the four charts of the "Performance" tab - compounded
// value, constant investment, volatility and stock count - with one line
// series per curve of the back test. It draws the curves the tab's back
// test computed and keeps the axes fitted to the series shown.
#pragma once

#include <QObject>
#include <map>

#include "analysis/CustomPerformance.h"

class QChartView;
class QLineSeries;
class QWidget;

namespace orv {

class TPerformanceGrid;

enum TChartTypes : int { ctCompound = 0, ctConstant, ctVolatility, ctPickCount };

// The curves of the compounded chart (the rest are constant investment).
inline bool IsCompoundCurve(TCurve ACurve) {
  return static_cast<int>(ACurve) <= static_cast<int>(tcCompSP500);
}

class TPerformanceCharts : public QObject {
  Q_OBJECT

 public:
  // The charts go into the four (empty, laid out) areas; AGrid takes the
  // figures of the curves drawn here and its show boxes decide what is seen.
  TPerformanceCharts(TCustomPerformance& APerformance, TPerformanceGrid& AGrid,
                     QWidget* ACompoundArea, QWidget* AConstantArea, QWidget* AVolatilityArea,
                     QWidget* APickCountArea, QObject* AParent = nullptr);

  void Create();

  QChartView* Chart(TChartTypes AChart) const { return FCharts[AChart]; }
  QLineSeries* ChartSeries(TCurve ACurve) const;
  QLineSeries* VolatilitySeries() const { return FVolatilitySeries; }
  QLineSeries* PickCountSeries(bool AMinimum) const {
    return AMinimum ? FSeriesPickCountMin : FSeriesPickCount;
  }

  // Hands the core's points to the chart series in one replace().
  void ShowSeries(TCurve ACurve);
  void UpdateSeriesVisibility(TCurve ACurve);
  void FitAxes(TChartTypes AChart);

  void DrawBenchmark();
  void DrawPickCount();
  // Column 3: the curve of ASymbol (column unchanged when it has no
  // quotes), or of APicks random picks with their volatility chart.
  void DrawSymbolCurve(const TSymbol& ASymbol);
  void DrawRandomCurve(int APicks);

 protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

 private:
  // The tail of both column-3 curves: its figures, line and axes.
  void ShowColumn3(TCurveSeries& ASeries);

  TCustomPerformance& FPerformance;
  TPerformanceGrid& FGrid;
  QWidget* FloChartCompound;
  QWidget* FloChartConstant;
  QWidget* FloVolatility;
  QWidget* FloPickCount;
  QChartView* FCharts[4] = {nullptr, nullptr, nullptr, nullptr};
  std::map<int, QLineSeries*> FSeries;  // by curve
  QLineSeries* FVolatilitySeries = nullptr;
  QLineSeries* FSeriesPickCount = nullptr;
  QLineSeries* FSeriesPickCountMin = nullptr;
};

}  // namespace orv
