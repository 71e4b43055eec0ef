// The timing views wired into the performance tab: the market-timing panel
// over the compounded chart with table 3 ("market timing" / "compound"), the
// return distribution over the stock-count chart ("returns" / "picks") and
// the worst-run panel below the statistics. Created after the tab and freed
// before it: its workers run on the tab's curve-run object.
#pragma once

#include <QChartView>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <string>

#include "app/ReturnDistributionView.h"
#include "app/TimingViews.h"

namespace orv {

class TPerformance;
class TPMDatabase;

class TPerformanceTiming : public QObject {
  Q_OBJECT
 public:
  // Option bits of the user-interface settings kept here.
  static constexpr int kMarketTimingBit = 2;
  static constexpr int kTimingCurveBit = 3;
  static constexpr int kTimingMARBit = 4;
  static constexpr int kReturnsBit = 14;

  TPerformanceTiming(TPerformance& APerformance, TPMDatabase& ADatabase);
  ~TPerformanceTiming() override;

  // The toggles: the caption names the view the next click shows.
  void OnToggleCompoundClick();
  void OnReturnDistributionClick();
  // "MarketTiming.txt", "ReturnDistribution.txt" and one file per run series
  // named by its title into AFolder (the chart export's "ChartMiscellaneous",
  // after TPerformance::ExportCharts prepared it).
  void ExportTimingFiles(const std::string& AFolder) const;

  TMarketTiming* MarketTiming() const { return FMarketTiming; }
  TReturnDistribution* ReturnDistribution() const { return FReturnDistribution; }
  TWorstRunPanel* WorstRunPanel() const { return FWorstRun; }
  QPushButton* CompoundButton() const { return FbtnToggleCompound; }
  QPushButton* ReturnsButton() const { return FbtnToggleReturnDistribution; }
  // "Volatility" / "Timing": shown only with a worst-run panel.
  QPushButton* VolatilityButton() const { return FbtnVolatility; }
  QChartView* RunChart() const { return FRunChart; }
  TVolatilityChartSeries& RunSeries() { return FRunSeries; }
  // Shows the volatility chart (true) or the default, worst and best runs.
  void OnVolatilityClick();

 private:
  void OnBacktestDone();
  void OnSelectDistributionCurve(int AIndex);
  void OnWorstrunChange();
  void StoreOptions();
  void GetWorstrunSeries();
  void OnUpdateVolatilityChart();
  bool BacktestCurrent() const;

  TPerformance& FPerformance;
  TPMDatabase& FDatabase;
  QPointer<TMarketTiming> FMarketTiming;
  QPointer<TReturnDistribution> FReturnDistribution;
  QPointer<TWorstRunPanel> FWorstRun;
  QPointer<QPushButton> FbtnToggleCompound;
  QPointer<QPushButton> FbtnToggleReturnDistribution;
  QPointer<QPushButton> FbtnVolatility;
  QPointer<QChartView> FRunChart;  // the runs, in the volatility chart's place
  TVolatilityChartSeries FRunSeries;
  TPointSeries FWorst, FBest;
  bool FShowRuns = false;
  std::unique_ptr<TWorstRunAnalysis> FWorstRunAnalysis;
  unsigned FRunTag = 0;  // the tab's run whose back test the views hold
  bool FHasBacktest = false;
};

}  // namespace orv
