// TPerformance: the "Performance" tab - the charts (TPerformanceCharts), the
// statistics grid (TPerformanceGrid) and the curve controls of the last back
// test - over the non-visual TCustomPerformance. It runs the back test, wires
// the panels to the controls, docks and undocks, and exports. The game plan
// tab calls Run; the main window shows the tab while a back test is present
// (TabChange).
//
// Hook points for the views that build on it:
//  - CompoundArea() (loChartCompound): holds the compounded chart; a
//    market-timing panel can be added beside it and the chart hidden.
//  - Grid(): every statistics cell, table 3 included; writing a cell updates
//    its label. MarketTimingStatistics() is the container of table 3 (hidden),
//    CompoundStatistics() that of table 1 (one of the two is shown at a time).
//  - WorstRunSlot(): an empty container below the grid for the worst-run panel.
//  - PickCountArea() (loPickCount): holds the stock-count chart; the return
//    distribution can be added and the chart hidden.
//  - PortfolioArea(): the empty container in the portfolio grid's place.
//  - Charts(), Statistics(): the two panels, with their chart series, cell
//    labels and show boxes.
//  - PortfolioHandler(), WalletSeries(), CurveSeries(), OWRatios(),
//    BacktestInput() of the base: the back test, valid from Run to Clear.
//  - StopReaders() (base) aborts and joins every curve, worst-run and
//    market-timing worker; Run, Clear and the destructor call it first. A
//    view that starts workers on the portfolios must let them be stopped
//    there; late reports carry RunTag() and are dropped when it moved on.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/CustomPerformance.h"
#include "analysis/StatisticsGrid.h"
#include "app/PerformanceCharts.h"
#include "app/PerformanceGrid.h"

class QChartView;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace orv {

class TPMDatabase;

class TPerformance : public QObject, public TCustomPerformance {
  Q_OBJECT

 public:
  static constexpr int RandomPicksMin = 1;
  static constexpr int RandomPicksMax = 10000;
  static constexpr const char* NoHistoricalData = "no historical data available";

  TPerformance(TPMDatabase& ADatabase, const TQuotesManager& AQuotes, const TSnP500& AIndex,
               QObject* AParent = nullptr);
  ~TPerformance() override;

  // The view the main window puts into its "Performance" tab (not owned by
  // this object once placed; it is deleted with its parent).
  QWidget* Main() const { return FMain.data(); }

  // Runs the back test of APlan on its own watch list: the error text, empty
  // when the curves were started.
  std::string Run(const TFGameplans& APlan);
  // Docks the view back and hides the tab.
  void Close();
  // Closes the undocked window, stops the readers and drops the back test.
  void Clear();

  bool GetCurveParam(TCurveParam& AParam, TCurve ACurve) override;

  // ---- docking
  // Undocks into the "Performance" window unless option bit 1 keeps the
  // view docked; AClick (the undock button) clears that bit first.
  void UnDock(bool AClick = false);
  // Puts the view back into the tab; AByUser (window closed) sets bit 1.
  void Dock(bool AByUser = true);
  bool IsDocked() const { return FChartWin.isNull(); }
  QWidget* ChartWindow() const { return FChartWin; }
  bool TabVisible() const { return FTabVisible; }

  // ---- exports
  // Writes every series into the "ChartCompound", "ChartConstant" and
  // "ChartMiscellaneous" folders under ADebugFolder (emptied of their plain
  // files first); answers the message shown after it ("Cannot write <file>"
  // when a file could not be written).
  std::string ExportCharts(const std::string& ADebugFolder);
  // The ratios as "OWRatios4_4_4.CSV" in ADebugFolder; the error or the path.
  std::string ExportWeightingRatios(const std::string& ADebugFolder, bool& AOk);

  // ---- hooks and controls (see the header comment)
  TPerformanceCharts& Charts() const { return *FChartsPanel; }
  TPerformanceGrid& Statistics() const { return *FGridPanel; }
  TStatisticsGrid& Grid() { return FGridPanel->Grid(); }
  QChartView* Chart(TChartTypes AChart) const { return FChartsPanel->Chart(AChart); }
  QWidget* CompoundArea() const { return FloChartCompound; }
  QWidget* PickCountArea() const { return FloPickCount; }
  QWidget* WorstRunSlot() const { return FWorstRunSlot; }
  QWidget* PortfolioArea() const { return FPortfolioArea; }
  QWidget* CompoundStatistics() const { return FGridPanel->CompoundStatistics(); }
  QWidget* MarketTimingStatistics() const { return FGridPanel->MarketTimingStatistics(); }
  QSpinBox* RandomPicksBox() const { return FnbRandomPicks; }
  QRadioButton* RandomRadio() const { return FrbRandom500; }
  QRadioButton* SymbolRadio() const { return FrbSymbol; }
  QLineEdit* SymbolEdit() const { return FedSymbol; }
  QLabel* SymbolLabel() const { return FlbSymbol; }
  QPushButton* UndockButton() const { return FUnDock; }
  // The activity indicator is on from the start of the curve runs to their report.
  bool Busy() const;
  unsigned RunTag() const { return FRunTag; }
  // A back test whose curves have reported.
  bool CurvesDone() const { return FCurvesDone; }

  // Redraws column 3 (the random picks or the symbol) from the controls.
  void DrawSymbolCurve();

  // A computation of the back test failed: shows AText once, in a message
  // box that does not wait, or hands it to OnError when set (tests).
  void ShowError(const std::string& AText);
  std::function<void(const std::string&)> OnError;

 signals:
  void TabChange(bool AVisible);
  // The curve runs of a back test reported and their series are drawn.
  void BacktestDone();
  // ExportCharts wrote its own files; the timing views add theirs to the
  // miscellaneous folder.
  void ChartsExported(const QString& AMiscellaneousFolder);

 protected:
  std::string UpdateWeightingFactors(bool Silent) override;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

 private:
  void CreateView();
  void SetTabVisible(bool AVisible);
  void SetBusy(bool ABusy);
  void Initialize();
  void GetWalletSeries();
  void OnWalletSeriesDone(TCurveRunResults AResults);
  void UpdateSymbolLabel();
  void DoSymbolChange();
  void DoShowCurveChange(TCurve ACurve, bool AChecked);

  TPMDatabase& FDatabase;
  QPointer<QWidget> FMain;        // its holder may delete it first
  QPointer<QWidget> FMainHolder;  // the tab page Main docks into
  QPointer<QWidget> FChartWin;
  QWidget* FloChartCompound = nullptr;
  QWidget* FloChartConstant = nullptr;
  QWidget* FloVolatility = nullptr;
  QWidget* FloPickCount = nullptr;
  QWidget* FWorstRunSlot = nullptr;
  QWidget* FPortfolioArea = nullptr;
  std::unique_ptr<TPerformanceGrid> FGridPanel;
  std::unique_ptr<TPerformanceCharts> FChartsPanel;
  QPushButton* FUnDock = nullptr;
  QSpinBox* FnbRandomPicks = nullptr;
  QRadioButton* FrbRandom500 = nullptr;
  QRadioButton* FrbSymbol = nullptr;
  QLineEdit* FedSymbol = nullptr;
  QLabel* FlbSymbol = nullptr;
  QProgressBar* FAniWait = nullptr;
  bool FTabVisible = false;
  bool FCurvesDone = false;
  unsigned FRunTag = 0;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

}  // namespace orv
