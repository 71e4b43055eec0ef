/*
 * Adds the market-timing, return-distribution and worst-run views to the performance tab and
 * switches them in and out with toggle buttons placed over the tab's charts. The toggle states and
 * the chosen timing curve and MAR option are kept in the database's GUI option bits, read in the
 * constructor and written back on each change. OnBacktestDone records the run tag and hands the
 * back test to the market timing and the worst-run analysis. BacktestCurrent compares that tag
 * with the performance object's, so work for an older run is dropped. Worst-run results arrive
 * through callbacks that fill the panel and the run chart, which can replace the volatility chart.
 */
#include "app/PerformanceTiming.h"

#include <QChartView>
#include <QComboBox>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <set>

#include "analysis/ChartExport.h"
#include "analysis/MarketTimingGrid.h"
#include "app/Performance.h"
#include "app/ReturnDistributionView.h"
#include "app/TimingViews.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// A button as wide as its widest caption (its own text when none is given)
// needs, and as high as its font: a toggle keeps one size for both states.
void FitToText(QPushButton* AButton, std::initializer_list<const char*> ACaptions = {}) {
  // Each caption is set in turn to measure its size hint; the shown text is restored afterwards.
  const QString shown = AButton->text();
  int width = AButton->sizeHint().width();
  for (const char* c : ACaptions) {
    AButton->setText(c);
    width = std::max(width, AButton->sizeHint().width());
  }
  AButton->setText(shown);
  // The height is the font height plus 6, but never below 20.
  AButton->resize(width, std::max(20, AButton->fontMetrics().height() + 6));
}

}  // namespace

// The object has no Qt parent; its destructor deletes the widgets it created.
TPerformanceTiming::TPerformanceTiming(TPerformance& APerformance, TPMDatabase& ADatabase)
    : QObject(nullptr), FPerformance(APerformance), FDatabase(ADatabase) {
  TGUIOptions& options = FDatabase.SettingsUI().GUIOptions;
  TStatisticsGrid& grid = FPerformance.Grid();
  InitializeMarketTimingTable(grid);

  QWidget* compound = FPerformance.CompoundArea();
  FMarketTiming = new TMarketTiming(FPerformance.WalletSeries(), nullptr, compound);
  compound->layout()->addWidget(FMarketTiming);
  // The stored curve and MAR choices are applied before the change signals are connected, so
  // restoring them does not write them back.
  FMarketTiming->SetActiveCurveIndex(options.GetIndex(kTimingCurveBit));
  FMarketTiming->SetActiveOption(options.GetIndex(kTimingMARBit));
  // Calculation is allowed only while the stored back test is the current one.
  FMarketTiming->SetCanCalculate([this] { return BacktestCurrent(); });
  FMarketTiming->SetOnFailure(
      [this](const std::string& AError) { FPerformance.ShowError(AError); });
  FMarketTiming->SetOnTableChange(
      [this](const TMarketTimingTableText& T) { WriteMarketTimingTable(FPerformance.Grid(), T); });
  FMarketTiming->hide();
  FbtnToggleCompound = new QPushButton(compound);
  FbtnToggleCompound->setObjectName("btnToggleCompound");
  FbtnToggleCompound->move(2, 1);  // left of "Curve:", sized by its text
  connect(FbtnToggleCompound, &QPushButton::clicked, this, [this] { OnToggleCompoundClick(); });
  // Bit 2 set: the next toggle (just below) shows the market timing.
  FbtnToggleCompound->setProperty("tag", options.GetIndex(kMarketTimingBit) ? 1 : 0);
  // The toggle reads and flips the tag, so this one call applies the stored view.
  OnToggleCompoundClick();
  connect(FMarketTiming->CurveSelect(), &QComboBox::currentIndexChanged, this,
          [this] { StoreOptions(); });
  connect(FMarketTiming->MARButton(), &QAbstractButton::toggled, this, [this] { StoreOptions(); });

  QWidget* picks = FPerformance.PickCountArea();
  FReturnDistribution = new TReturnDistribution(nullptr, picks);
  picks->layout()->addWidget(FReturnDistribution);
  FReturnDistribution->SetOnSelectCurve([this](int i) { OnSelectDistributionCurve(i); });
  FbtnToggleReturnDistribution = new QPushButton(picks);
  FbtnToggleReturnDistribution->setObjectName("btnToggleReturnDistribution");
  // Right of the curve list, sized by its text.
  FbtnToggleReturnDistribution->move(150, 2);
  connect(FbtnToggleReturnDistribution, &QPushButton::clicked, this,
          [this] { OnReturnDistributionClick(); });
  // The stock-count chart as bit 14 says, then one toggle: set shows the returns.
  FPerformance.Chart(ctPickCount)->setVisible(options.GetIndex(kReturnsBit));
  FReturnDistribution->Show(!options.GetIndex(kReturnsBit));
  OnReturnDistributionClick();

  QWidget* volatility = FPerformance.Chart(ctVolatility)->parentWidget();
  // The run chart shares the volatility chart's place and stays hidden until runs are shown.
  FRunChart = new QChartView(new QChart, volatility);
  FRunChart->setRenderHint(QPainter::Antialiasing);
  volatility->layout()->addWidget(FRunChart);
  FRunChart->hide();
  FRunSeries.SetChart(FRunChart->chart());
  FbtnVolatility = new QPushButton("Volatility", volatility);
  FbtnVolatility->setObjectName("btnVolatility");
  FbtnVolatility->move(4, 2);
  // The button is sized for both of its captions, so it keeps one size whichever it shows.
  FitToText(FbtnVolatility, {"Volatility", "Timing"});
  FbtnVolatility->hide();
  connect(FbtnVolatility, &QPushButton::clicked, this, [this] { OnVolatilityClick(); });

  FWorstRunAnalysis = std::make_unique<TWorstRunAnalysis>(FPerformance.WalletSeries());
  connect(&FPerformance, &TPerformance::BacktestDone, this, [this] { OnBacktestDone(); });
  connect(&FPerformance, &TPerformance::ChartsExported, this,
          [this](const QString& AFolder) { ExportTimingFiles(AFolder.toStdString()); });
  connect(&FPerformance, &TPerformance::TabChange, this, [this](bool AVisible) {
    // Cleared: what the views still point at is gone.
    if (!AVisible && !FPerformance.HasBacktest()) {
      FHasBacktest = false;
      FMarketTiming->ClearBacktest();
      FWorstRunAnalysis->ClearBacktest();
    }
  });
}

TPerformanceTiming::~TPerformanceTiming() {
  // The workers run on the tab's curve-run object, which outlives this one.
  if (FMarketTiming) FMarketTiming->ClearBacktest();
  FWorstRunAnalysis->ClearBacktest();
  FRunSeries.SetChart(nullptr);
  // QPointer::data() is null for widgets already destroyed, and deleting null does nothing.
  delete FRunChart.data();
  delete FbtnVolatility.data();
  delete FWorstRun.data();
  delete FMarketTiming.data();
  delete FReturnDistribution.data();
  delete FbtnToggleCompound.data();
  delete FbtnToggleReturnDistribution.data();
}

bool TPerformanceTiming::BacktestCurrent() const {
  // All four conditions must hold: this object saw the back test, it still exists, its curves are
  // done, and the run tag is unchanged.
  return FHasBacktest && FPerformance.HasBacktest() && FPerformance.CurvesDone() &&
         FPerformance.RunTag() == FRunTag;
}

void TPerformanceTiming::StoreOptions() {
  TGUIOptions& options = FDatabase.SettingsUI().GUIOptions;
  options.SetIndex(kTimingCurveBit, FMarketTiming->ActiveCurveIndex());
  options.SetIndex(kTimingMARBit, FMarketTiming->ActiveOption());
}

void TPerformanceTiming::OnToggleCompoundClick() {
  TGUIOptions& options = FDatabase.SettingsUI().GUIOptions;
  QChartView* chart = FPerformance.Chart(ctCompound);
  // A nonzero tag means this click shows the market timing; each branch sets the tag for the
  // opposite view.
  if (FbtnToggleCompound->property("tag").toInt() != 0) {
    chart->hide();
    FMarketTiming->Show();
    FPerformance.CompoundStatistics()->hide();
    FPerformance.MarketTimingStatistics()->show();
    FbtnToggleCompound->setText("compound");
    FbtnToggleCompound->setProperty("tag", 0);
    options.SetIndex(kMarketTimingBit, true);
  } else {
    FMarketTiming->Hide();
    chart->show();
    FPerformance.MarketTimingStatistics()->hide();
    FPerformance.CompoundStatistics()->show();
    FbtnToggleCompound->setText("market timing");
    FbtnToggleCompound->setProperty("tag", 1);
    options.SetIndex(kMarketTimingBit, false);
  }
  // The wider of its two captions, so the header behind it stays put.
  FitToText(FbtnToggleCompound, {"market timing", "compound"});
  // The timing header starts 8 pixels right of the button.
  FMarketTiming->LayoutHeader(FbtnToggleCompound->geometry().right() + 8);
  FbtnToggleCompound->raise();
}

void TPerformanceTiming::OnReturnDistributionClick() {
  QChartView* chart = FPerformance.Chart(ctPickCount);
  // The stock-count chart shown: switch to the returns.
  const bool showReturns = !chart->isHidden();
  if (showReturns) {
    chart->hide();
    FReturnDistribution->Show(true);
    FbtnToggleReturnDistribution->setText("picks");
  } else {
    FReturnDistribution->Show(false);
    chart->show();
    FbtnToggleReturnDistribution->setText("returns");
  }
  // The stored bit is true when the returns are shown.
  FDatabase.SettingsUI().GUIOptions.SetIndex(kReturnsBit, showReturns);
  FitToText(FbtnToggleReturnDistribution, {"returns", "picks"});
  const QComboBox* curves = FReturnDistribution->ComboCurve();
  // The button sits 6 pixels right of the curve list, in the pick-count area's coordinates.
  FbtnToggleReturnDistribution->move(
      curves->mapTo(FPerformance.PickCountArea(), QPoint(curves->width() + 6, 0)));
  FbtnToggleReturnDistribution->raise();
}

void TPerformanceTiming::OnBacktestDone() {
  // The tag lets late callbacks from an earlier run recognise that they are stale.
  FRunTag = FPerformance.RunTag();
  FHasBacktest = true;
  const TBacktestInput input = FPerformance.BacktestInput();
  FMarketTiming->SetBacktest(input);
  FMarketTiming->Initialize();
  FWorstRunAnalysis->SetBacktest(input);

  // The distribution's curve list; the previous selection when still offered.
  QComboBox* list = FReturnDistribution->ComboCurve();
  // With no selection, currentIndex is -1, which is clamped to 0.
  const int previous = std::max(0, list->currentIndex());
  {
    // Signals are blocked while the list is rebuilt; the selection is applied once, explicitly,
    // below.
    const QSignalBlocker block(list);
    list->clear();
    for (const auto& [curve, name] : ReturnDistributionCurves(FPerformance.WeightingSelected()))
      list->addItem(QString::fromUtf8(name), static_cast<int>(curve));
    // If the list is now shorter, the first curve is used.
    list->setCurrentIndex(previous < list->count() ? previous : 0);
  }
  OnSelectDistributionCurve(list->currentIndex());

  // The old panel goes with each back test; FWorstRun becomes null.
  delete FWorstRun.data();
  // Without a panel only the volatility shows and its button is hidden.
  FShowRuns = false;
  OnUpdateVolatilityChart();
  FbtnVolatility->hide();
  const TFGameplans& plan = FPerformance.Plan();
  // With an invalid worst-run setting no panel is built and the button stays hidden.
  if (!plan.WorstRunValid()) return;
  FbtnVolatility->show();
  FbtnVolatility->raise();
  FWorstRun = new TWorstRunPanel(
      FPerformance.WorstRunSlot(), plan.WorstRun, plan.Risks.Weighting.IsSelected,
      plan.GetCriterion(), static_cast<TCurve>(FDatabase.SettingsUI().GUIOptions.WorstRunCurve));
  FPerformance.WorstRunSlot()->layout()->addWidget(FWorstRun);
  FWorstRun->SetOnCurveChange([this](TCurve ACurve) {
    FDatabase.SettingsUI().GUIOptions.WorstRunCurve = static_cast<std::uint8_t>(ACurve);
    OnWorstrunChange();
  });
  // The curves' report is still on the stack (they count as running): after it.
  const unsigned tag = FRunTag;
  QTimer::singleShot(0, this, [this, tag] {
    // A newer back test before the timer fires changes FRunTag, and the request is then skipped.
    if (tag == FRunTag) OnWorstrunChange();
  });
}

void TPerformanceTiming::OnSelectDistributionCurve(int AIndex) {
  // A negative index (an empty list) or a stale back test leaves the distribution as it is.
  if (AIndex < 0 || !BacktestCurrent()) return;
  const auto curve =
      static_cast<TCurve>(FReturnDistribution->ComboCurve()->itemData(AIndex).toInt());
  std::vector<double> values;
  if (const TCurveSeries* s = FPerformance.CurveSeries().Series(curve))
    for (const TSeriesPoint& p : s->Points.Points()) values.push_back(p.Y);
  // The curve's Y values are passed with the holding period; an unknown curve gives an empty list.
  FReturnDistribution->AssignConstantSeries(std::move(values), FPerformance.HoldingPeriod());
}

void TPerformanceTiming::OnWorstrunChange() {
  if (!FWorstRun || !BacktestCurrent()) return;
  FWorstRun->Clear();
  TCurveParam param;
  if (!FPerformance.GetCurveParam(param, FWorstRun->SelectedCurve())) return;
  // The panel can be deleted by a later back test before the result arrives; the QPointer tells
  // the callback.
  QPointer<TWorstRunPanel> panel = FWorstRun;
  FWorstRunAnalysis->Request(param, FDatabase.SettingsUI().Calculation_Mode,
                             [this, panel](const TWorstrunData& D, const std::string& AError) {
                               if (!panel) return;
                               if (!AError.empty()) {
                                 panel->ShowInvalid();
                                 FPerformance.ShowError(AError);
                                 return;
                               }
                               panel->Update(D, FPerformance.Index());
                               GetWorstrunSeries();
                             });
}

void TPerformanceTiming::OnVolatilityClick() {
  FShowRuns = !FShowRuns;
  GetWorstrunSeries();
}

void TPerformanceTiming::GetWorstrunSeries() {
  // When runs cannot or should not be fetched, only the chart view is updated.
  if (!FShowRuns || !FWorstRun || !BacktestCurrent() || FWorstRunAnalysis->Calculating()) {
    OnUpdateVolatilityChart();
    return;
  }
  // The button stays disabled until OnUpdateVolatilityChart enables it again.
  FbtnVolatility->setEnabled(false);
  TCurveParam param;
  const TCurve curve = FWorstRun->SelectedCurve();
  if (!FPerformance.GetCurveParam(param, curve)) {
    OnUpdateVolatilityChart();
    return;
  }
  const unsigned tag = FRunTag;
  // When RequestRuns answers false, no callback is awaited and the view is updated at once.
  if (!FWorstRunAnalysis->RequestRuns(
          param, FWorst, FBest, FDatabase.SettingsUI().Calculation_Mode,
          [this, tag, curve](const TCurvelist&) {
            // Results from an earlier back test are dropped.
            if (tag != FRunTag) return;
            const TCurveSeries* def = FPerformance.CurveSeries().Series(curve);
            // Without a series for the curve, an empty series and title are passed with the runs.
            FRunSeries.SetRuns(def ? def->Points : TPointSeries(),
                               QString::fromStdString(def ? def->Title : std::string()), FWorst,
                               FBest);
            OnUpdateVolatilityChart();
          }))
    OnUpdateVolatilityChart();
}

void TPerformanceTiming::OnUpdateVolatilityChart() {
  QChartView* volatility = FPerformance.Chart(ctVolatility);
  if (!FShowRuns) {
    FRunChart->hide();
    volatility->show();
    FbtnVolatility->setText("Timing");
  } else {
    // Compounded curves grow by factors: a logarithmic axis.
    FRunSeries.Show(FWorstRun && IsCompoundedCurve(FWorstRun->SelectedCurve()));
    volatility->hide();
    FRunChart->show();
    FbtnVolatility->setText("Volatility");
  }
  FbtnVolatility->setEnabled(true);
  FbtnVolatility->raise();
}

void TPerformanceTiming::ExportTimingFiles(const std::string& AFolder) const {
  const std::filesystem::path folder(AFolder);
  if (FMarketTiming && FMarketTiming->HasResults())
    FMarketTiming->SaveAs((folder / "MarketTiming.txt").string());
  if (FReturnDistribution)
    FReturnDistribution->SaveAs((folder / "ReturnDistribution.txt").string());
  // Names already used by other exported files are reserved, so run file names stay distinct.
  std::set<std::string> used = {"markettiming", "returndistribution", "volatility",
                                "stocksbeforeranking", "stocksrequired"};
  // One file is written for each of the default, worst and best runs.
  for (TRiskRewardType r : {rrDefault, rrWorst, rrBest}) {
    const TPointSeries& points = FRunSeries.RunPoints(r);
    const std::string title = FRunSeries.Run(r)->name().toStdString();
    WriteSeriesFile((folder / (SafeSeriesFileName(title, used) + ".txt")).string(), points, true);
  }
}

}  // namespace orv
