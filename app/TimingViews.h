// The timing views of the performance tab: the market-timing bars laid over
// the compounded chart, its table, the worst/best-run panel and the run
// series of the volatility chart. The figures come from analysis/MarketTiming.
#pragma once

#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPointer>
#include <QValueAxis>
#include <QWidget>
#include <array>
#include <functional>

#include "analysis/MarketTiming.h"
#include "store/PointSeries.h"

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QButtonGroup;
class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QLogValueAxis;
class QRadioButton;
class QTableWidget;
class QValueAxis;

namespace orv {

// Day numbers of the point lists as chart time (UTC milliseconds).
qint64 DayToChartTime(double ADays);

class TMarketTiming : public QWidget, public TCustomMarketTiming {
  Q_OBJECT
 public:
  // ALayout is the compounded chart's container: the panel becomes its
  // sibling at its place, 2 px narrower and as high, hidden. Without it the
  // panel is an ordinary child of AParent.
  TMarketTiming(TWalletSeries& AWalletSeries, QWidget* ALayout, QWidget* AParent = nullptr,
                TNotify AOnTimingDone = {});
  ~TMarketTiming() override;

  // Option bit 4: true shows the MAR bars.
  bool ActiveOption() const;
  void SetActiveOption(bool AMAR);
  // Option bit 3: true when the second curve of the list is selected.
  bool ActiveCurveIndex() const;
  void SetActiveCurveIndex(bool ASecond);
  bool IsVisible() const { return isVisible(); }

  void Clear();
  // Shows the panel with the bars of the current option.
  void Show();
  void Hide() {
    FShown = false;
    hide();
  }
  // Called with the table's texts after each result and each reset.
  void SetOnTableChange(std::function<void(const TMarketTimingTableText&)> A) {
    FOnTableChange = std::move(A);
  }

  QChart* Chart() const { return FChart; }
  QComboBox* CurveSelect() const { return FCurveSelect; }
  QRadioButton* RiskRewardButton() const { return FRBRiskReward; }
  QRadioButton* MARButton() const { return FRBMAR; }
  // The bar sets (Reward, Risk, MAR) as drawn.
  QBarSet* Bars(TMarketTimingSeries A) const { return FSets[static_cast<std::size_t>(A)]; }
  QBarSeries* RiskRewardSeries() const { return FRiskRewardSeries; }
  QBarSeries* MARSeries() const { return FMARSeries; }
  QValueAxis* ValueAxis() const { return FValueAxis; }
  // Places the header's controls from ALeft on, each as wide as its text
  // (the owner's toggle button stands left of them).
  void LayoutHeader(int ALeft);

 protected:
  void ResultsArrived() override;
  void ResultsCleared() override;
  // The chart starts below the header and fills the rest.
  void resizeEvent(QResizeEvent* AEvent) override;

 private:
  void InitializeSeries();
  // Redraws the bars of the current option (visible only after Show).
  void Redraw();
  void OnCurveSelectChange(int AIndex);
  void OnOptionChange();

  QChartView* FView = nullptr;
  QChart* FChart = nullptr;
  QBarSeries* FRiskRewardSeries = nullptr;
  QBarSeries* FMARSeries = nullptr;
  std::array<QBarSet*, 3> FSets{};
  QBarCategoryAxis* FHPAxis = nullptr;
  QValueAxis* FValueAxis = nullptr;
  QComboBox* FCurveSelect = nullptr;
  QLabel* FCurveLabel = nullptr;
  QRadioButton* FRBRiskReward = nullptr;
  QRadioButton* FRBMAR = nullptr;
  QButtonGroup* FGroup = nullptr;
  TMarketTimingOption FOption = oRewardRisk;
  bool FInitializing = true;
  bool FShown = false;
  int FHeaderHeight = 22;
  std::function<void(const TMarketTimingTableText&)> FOnTableChange;
};

// Table "Market timing" on its own (the performance grid shows the same texts).
class TMarketTimingTable : public QWidget {
  Q_OBJECT
 public:
  explicit TMarketTimingTable(QWidget* AParent = nullptr);
  void Fill(const TMarketTimingTableText& AText);
  QTableWidget* Grid() const { return FGrid; }

 private:
  QTableWidget* FGrid;
};

// The worst, default and best start of the plan: a table of labels and the
// "Return curve" list.
class TWorstRunPanel : public QWidget {
  Q_OBJECT
 public:
  // ASavedCurve is the stored option (curve 5 by default).
  TWorstRunPanel(QWidget* AParent, const TGPWorstRun& AParam, bool AOptWeightingSelected,
                 TOptimizeCriterion ACriterion, TCurve ASavedCurve = tcConstMondayCashEW);

  TCurve SelectedCurve() const { return FSelectedCurve; }
  // Raised when another curve is picked; the receiver stores it as the
  // option and starts the worst run.
  void SetOnCurveChange(std::function<void(TCurve)> A) { FOnCurveChange = std::move(A); }
  void Clear();
  void Update(const TWorstrunData& AData, const TSnP500& ACalendar);
  // A worst run that failed: "-" in every cell.
  void ShowInvalid();
  const TWorstrunData& Data() const { return FData; }
  QComboBox* CurveSelect() const { return cbCurveSelect; }
  // Row 0..2, column 0..3 ("Date", "Reward/risk", "Reward", "Risk").
  QString Cell(int ARow, int ACol) const;

 private:
  std::array<std::array<QLabel*, 4>, 3> FCells{};
  QComboBox* cbCurveSelect = nullptr;
  TGPWorstRun FParam;
  TOptimizeCriterion FCriterion;
  TCurve FSelectedCurve = tcConstMondayCashEW;
  TWorstrunData FData{};
  std::function<void(TCurve)> FOnCurveChange;
};

// The volatility chart's series: the volatility curve, or the default, worst
// and best runs. Series are attached only while shown.
class TVolatilityChartSeries {
 public:
  TVolatilityChartSeries();
  ~TVolatilityChartSeries();
  TVolatilityChartSeries(const TVolatilityChartSeries&) = delete;
  TVolatilityChartSeries& operator=(const TVolatilityChartSeries&) = delete;

  void SetChart(QChart* AChart);
  // The values of the runs (x day numbers); the default run is titled
  // "timing " + ADefaultTitle.
  void SetRuns(const TPointSeries& ADefault, const QString& ADefaultTitle,
               const TPointSeries& AWorst, const TPointSeries& ABest);
  void SetVolatility(const TPointSeries& AVolatility);
  // The runs with a logarithmic axis when ALogMode (values <= 0 left out), or
  // the volatility series (ShowVolatility).
  void Show(bool ALogMode);
  void ShowVolatility();
  void Hide();
  bool ShowsVolatility() const { return FShowVolatility; }
  bool LogMode() const { return FLogmode; }
  QLineSeries* Run(TRiskRewardType A) const {
    return FWorstRun[static_cast<std::size_t>(A)].data();
  }
  QLineSeries* Volatility() const { return FVolatility.data(); }
  // The values of a run as given (x day numbers), for the chart export.
  const TPointSeries& RunPoints(TRiskRewardType A) const {
    return FRunPoints[static_cast<std::size_t>(A)];
  }

 private:
  void Fill(QLineSeries* ASeries, const TPointSeries& APoints) const;
  void SetChartTitle();
  void Attach(QLineSeries* ASeries, bool ALog);

  // Guarded: the chart deletes what is attached to it when it goes first.
  QPointer<QChart> FChart;
  bool FShowVolatility = true;
  bool FLogmode = false;
  std::array<QPointer<QLineSeries>, 3> FWorstRun{};
  std::array<TPointSeries, 3> FRunPoints;
  QPointer<QLineSeries> FVolatility;
  QPointer<QDateTimeAxis> FDateAxis;
  QPointer<QValueAxis> FLinearAxis;
  QPointer<QLogValueAxis> FLogAxis;
};

}  // namespace orv
