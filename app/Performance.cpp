/*
 * Drives the performance view. The constructor builds a widget tree of controls, chart slots and a
 * statistics grid. Run executes a backtest through the TCustomPerformance base, then Initialize
 * sets titles and draws the synchronous charts. GetWalletSeries starts worker threads whose
 * results are queued back to the user-interface thread; those results are dropped when FRunTag has
 * moved on or FAlive has expired. UnDock and Dock move FMain between its holder and a separate
 * window, and save the window's place and a docked bit in the database's UI settings. Each control
 * writes its choice to those settings as it changes.
 */
#include "app/Performance.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "analysis/BacktestRun.h"
#include "analysis/BenchmarkComparison.h"
#include "analysis/ChartExport.h"
#include "app/MainRules.h"
#include "app/PerformanceCharts.h"
#include "app/PerformanceGrid.h"
#include "app/PerformanceReport.h"
#include "core/OutputFiles.h"
#include "core/UiBridge.h"
#include "core/ui/QtText.h"
#include "engine/Quotes.h"
#include "engine/ui/FormWeighting.h"
#include "marketdata/BenchMark.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// Index in GUIOptions of the user's choice to keep the charts in the tab.
constexpr int kDockedBit = 1;

}  // namespace

TPerformance::TPerformance(TPMDatabase& ADatabase, const TQuotesManager& AQuotes,
                           const TSnP500& AIndex, QObject* AParent)
    : QObject(AParent), TCustomPerformance(AQuotes, AIndex, &ADatabase), FDatabase(ADatabase) {
  CreateView();
}

TPerformance::~TPerformance() {
  // Workers first: they write the series this object owns.
  StopReaders();
  // When undocked, FMain is a child of the window and goes with it. When docked with a parent, the
  // holder owns FMain, so it is deleted only when it has none.
  if (FChartWin)
    delete FChartWin.data();
  else if (FMain && !FMain->parent())
    delete FMain.data();
}

// ---------------------------------------------------------------- view

void TPerformance::CreateView() {
  FMain = new QWidget;
  FMain->setObjectName("Performance");
  auto* top = new QHBoxLayout;
  FUnDock = new QPushButton("Undock");
  FUnDock->setObjectName("Un_Dock");
  // A click counts as a user choice, so it clears the docked bit.
  connect(FUnDock, &QPushButton::clicked, this, [this] { UnDock(true); });
  auto* report = new QPushButton(QString::fromUtf8("Report…"));
  report->setObjectName("btnReport");
  connect(report, &QPushButton::clicked, this, [this] { ExportPerformanceReport(*this, FMain); });
  FrbRandom500 = new QRadioButton("Random picks:");
  FrbRandom500->setObjectName("rbRandom500");
  FnbRandomPicks = new QSpinBox;
  FnbRandomPicks->setObjectName("nbRandomPicks");
  FnbRandomPicks->setRange(RandomPicksMin, RandomPicksMax);
  FnbRandomPicks->setSingleStep(50);
  // With keyboard tracking off, typing a number emits valueChanged only on Enter or focus loss,
  // not at every digit.
  FnbRandomPicks->setKeyboardTracking(false);
  FrbSymbol = new QRadioButton("Symbol:");
  FrbSymbol->setObjectName("rbSymbol");
  auto* group = new QButtonGroup(FMain);
  group->addButton(FrbRandom500);
  group->addButton(FrbSymbol);
  FedSymbol = new QLineEdit;
  FedSymbol->setObjectName("edSymbol");
  FedSymbol->setMaxLength(10);
  FedSymbol->setFixedWidth(90);
  FlbSymbol = new QLabel;
  FlbSymbol->setObjectName("lbSymbol");
  FlbSymbol->setTextFormat(Qt::PlainText);
  FAniWait = new QProgressBar;
  FAniWait->setObjectName("AniWait");
  // A 0..0 range makes an endless busy bar; whether it is visible is the busy state that Busy
  // reads.
  FAniWait->setRange(0, 0);
  FAniWait->setTextVisible(false);
  FAniWait->setFixedWidth(120);
  FAniWait->hide();
  top->addWidget(FUnDock);
  top->addWidget(report);
  top->addSpacing(20);
  top->addWidget(FrbRandom500);
  top->addWidget(FnbRandomPicks);
  top->addSpacing(12);
  top->addWidget(FrbSymbol);
  top->addWidget(FedSymbol);
  top->addWidget(FlbSymbol, 1);
  top->addWidget(FAniWait);

  // The settings the controls show; SelectSymbol chooses the radio.
  const TFSettingsUI& ui = FDatabase.SettingsUI();
  // A stored pick count outside the spin range is clamped into it.
  FnbRandomPicks->setValue(std::clamp(ui.RandomPicks, RandomPicksMin, RandomPicksMax));
  FedSymbol->setText(Q(ui.Symbol));
  (ui.SelectSymbol ? FrbSymbol : FrbRandom500)->setChecked(true);
  FedSymbol->setEnabled(ui.SelectSymbol);
  FnbRandomPicks->setEnabled(!ui.SelectSymbol);
  // The two buttons are exclusive in one group, so switching either of them toggles FrbSymbol, and
  // this one connection catches both changes.
  connect(FrbSymbol, &QRadioButton::toggled, this, [this](bool) { DoSymbolChange(); });
  connect(FedSymbol, &QLineEdit::editingFinished, this, [this] { UpdateSymbolLabel(); });
  // Enter redraws only in symbol mode and after a backtest. Editing alone only refreshes the
  // company label.
  connect(FedSymbol, &QLineEdit::returnPressed, this, [this] {
    if (FrbSymbol->isChecked() && HasBacktest()) DrawSymbolCurve();
  });
  connect(FnbRandomPicks, &QSpinBox::valueChanged, this, [this](int) {
    if (FrbRandom500->isChecked() && HasBacktest()) DrawSymbolCurve();
  });

  FloChartCompound = new QWidget;
  FloChartCompound->setObjectName("loChartCompound");
  FloChartConstant = new QWidget;
  FloChartConstant->setObjectName("loChartConstant");
  FloVolatility = new QWidget;
  FloVolatility->setObjectName("loVolatility");
  FloPickCount = new QWidget;
  FloPickCount->setObjectName("loPickCount");
  // Zero-margin layouts are left empty for the charts panel to fill.
  for (QWidget* w : {FloChartCompound, FloChartConstant, FloVolatility, FloPickCount}) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
  }
  // The grid works on the same curve series that the charts and exports read.
  FGridPanel = std::make_unique<TPerformanceGrid>(CurveSeries());
  FWorstRunSlot = new QWidget;
  FWorstRunSlot->setObjectName("WorstRunSlot");
  (new QVBoxLayout(FWorstRunSlot))->setContentsMargins(0, 0, 0, 0);
  FPortfolioArea = new QWidget;
  FPortfolioArea->setObjectName("PortfolioArea");
  (new QVBoxLayout(FPortfolioArea))->setContentsMargins(0, 0, 0, 0);
  FPortfolioArea->hide();  // shown by the portfolio views

  auto* left = new QVBoxLayout;
  left->addWidget(FloChartCompound, 3);
  left->addWidget(FloChartConstant, 2);
  auto* right = new QVBoxLayout;
  right->addWidget(FGridPanel->Widget(), 0);
  right->addWidget(FWorstRunSlot, 0);
  auto* small = new QHBoxLayout;
  small->addWidget(FloPickCount, 1);
  small->addWidget(FloVolatility, 1);
  // Stretch 1 gives the two small charts whatever height the grid and the worst-run slot leave.
  right->addLayout(small, 1);
  // The portfolio takes a column of its own beside the statistics: under
  // them it would fall below the fold of an 800-pixel window.
  auto* body = new QHBoxLayout;
  body->addLayout(left, 1);
  body->addLayout(right, 0);
  body->addWidget(FPortfolioArea, 0);
  auto* main = new QVBoxLayout(FMain);
  main->addLayout(top);
  main->addLayout(body, 1);

  FChartsPanel = std::make_unique<TPerformanceCharts>(
      *this, *FGridPanel, FloChartCompound, FloChartConstant, FloVolatility, FloPickCount);
  FChartsPanel->Create();
  FGridPanel->Create(FDatabase.SettingsUI().PerformanceCurves);
  // Each ticked or unticked curve box comes back here to update settings, series and axes.
  FGridPanel->OnShowCurve = [this](TCurve ACurve, bool AOn) { DoShowCurveChange(ACurve, AOn); };
}

bool TPerformance::Busy() const { return !FAniWait->isHidden(); }

void TPerformance::SetBusy(bool ABusy) { FAniWait->setVisible(ABusy); }

void TPerformance::SetTabVisible(bool AVisible) {
  // The signal is emitted only when visibility really changes.
  if (FTabVisible == AVisible) return;
  FTabVisible = AVisible;
  emit TabChange(AVisible);
}

// ---------------------------------------------------------------- back test

std::string TPerformance::Run(const TFGameplans& APlan) {
  // Reports of the previous run still queued are dropped by the tag.
  ++FRunTag;
  // Stays false until OnWalletSeriesDone has written the curves.
  FCurvesDone = false;
  SetBusy(false);
  const std::string error = TCustomPerformance::Run(APlan, nullptr, false);
  // On error the view is left untouched.
  if (!error.empty()) return error;
  Initialize();
  // An automatic undock: it opens the separate window only if the user has not chosen to dock and
  // the view has a holder, and otherwise it shows the tab.
  UnDock(false);
  return {};
}

std::string TPerformance::UpdateWeightingFactors(bool Silent) {
  // The ratios are created on first use and dropped on failure, so GetCurveParam, which checks
  // FOWRatios, never uses half-built ratios.
  if (!FOWRatios) FOWRatios = std::make_unique<TOWRatios>();
  std::string failure;
  if (!TFormWeighting::Execute(*FOWRatios, BacktestInput(), Silent, FMain, &failure)) {
    FOWRatios.reset();
    return WeightingError(failure);
  }
  return {};
}

void TPerformance::ShowError(const std::string& AText) {
  // A handler set by the owner replaces the message box.
  if (OnError) {
    OnError(AText);
    return;
  }
  // Not modal: the report arrives from a worker and must not stop the loop.
  auto* box = new QMessageBox(QMessageBox::Warning, "Orvandel", Q(AText), QMessageBox::Ok,
                              FMain ? FMain->window() : nullptr);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // open returns at once instead of running a nested loop as exec would.
  box->open();
  box->raise();
}

void TPerformance::Initialize() {
  Grid().WriteTitle(FPlan);
  Grid().UpdatePrWLabel(FPlan);
  Grid().UpdateCustomWeightingLabels(FPlan);
  // The optimal-weighting statistics are shown only when the plan selects weighting.
  FGridPanel->OptimalStatistics()->setVisible(FPlan.Risks.Weighting.IsSelected);
  const std::string prw = TStatisticsGrid::PrWTitle(FPlan);
  // The three weighted series share the weighting title, with suffixes telling cash from net
  // liquidation value.
  CurveSeries().Series(tcCompPW)->Title = prw;
  CurveSeries().Series(tcConstMondayCashPW)->Title = prw + " cashflow";
  CurveSeries().Series(tcConstMondayStockPW)->Title = prw + " net liquidation value";
  UpdateSymbolLabel();
  FChartsPanel->DrawPickCount();
  // Starts the worker curves; the benchmark and the symbol curve below are drawn while those
  // curves are still running.
  GetWalletSeries();
  FChartsPanel->DrawBenchmark();
  DrawSymbolCurve();
}

bool TPerformance::GetCurveParam(TCurveParam& AParam, TCurve ACurve) {
  const auto series = [this](TCurve C) { return &CurveSeries().Series(C)->Points; };
  bool result = false;
  switch (ACurve) {
    case tcCompFridayEW:
    case tcCompMondayEW:
    case tcCompPW:
    case tcCompSP500:
      // Compound curves have no cash part, so only their own points are passed.
      AParam = TCurveParam::CreateRec(ACurve, nullptr, series(ACurve));
      result = true;
      break;
    case tcCompRandom500: {
      AParam = TCurveParam::CreateRec(ACurve, nullptr, series(ACurve));
      std::string title = CurveShortName(ACurve);
      // The first '#' in the short name becomes the stored pick count.
      title.replace(title.find('#'), 1, std::to_string(FDatabase.SettingsUI().RandomPicks));
      CurveSeries().Series(ACurve)->Title = title;
      result = true;
      break;
    }
    case tcConstMondayCashEW:
    case tcConstMondayCashPW: {
      // Each constant cash curve is followed in the enum by its stock curve.
      const TCurve stock = static_cast<TCurve>(ACurve + 1);
      AParam = TCurveParam::CreateRec(ACurve, series(ACurve), series(stock));
      // The weighted pair got its titles in Initialize, so only the equal-weight pair is titled
      // here.
      if (ACurve == tcConstMondayCashEW) {
        CurveSeries().Series(ACurve)->Title = std::string(CurveShortName(ACurve)) + " cashflow";
        CurveSeries().Series(stock)->Title =
            std::string(CurveShortName(ACurve)) + " net liquidation value";
      }
      result = true;
      break;
    }
    case tcConstMondayCashOW:
      // The optimal-weight curve runs only when weighting is selected and ratios exist. Otherwise
      // its stock series is switched off and false is returned.
      if (FWeightingSelected && FOWRatios && FOWRatios->Count() > 0) {
        AParam = TCurveParam::CreateRec(ACurve, series(ACurve), series(tcConstMondayStockOW));
        AParam.OWRatios = FOWRatios.get();
        // The plan gives the threshold in percent: 25 becomes 0.25.
        FOWRatios->Threshold = static_cast<float>(FPlan.Risks.Weighting.Threshold) / 100.0f;
        CurveSeries().Series(ACurve)->Title = "Opt.W cashflow";
        CurveSeries().Series(tcConstMondayStockOW)->Title = "Opt.W net liquidation value";
        result = true;
      } else {
        CurveSeries().Series(tcConstMondayStockOW)->Active = false;
      }
      break;
    default:
      break;
  }
  if (result) {
    // For a compound curve only ACurve is set; a constant cash curve also sets its stock curve at
    // ACurve + 1. Each series is active only if its grid checkbox exists and is ticked.
    for (TCurve c : {ACurve, static_cast<TCurve>(ACurve + 1)}) {
      if (c != ACurve && (ACurve < tcConstMondayCashEW || ACurve > tcConstMondayCashOW)) continue;
      if (TCurveSeries* s = CurveSeries().Series(c)) {
        const QCheckBox* box = FGridPanel->ShowBox(c);
        s->Active = box && box->isChecked();
      }
    }
  }
  return result;
}

void TPerformance::GetWalletSeries() {
  Grid().WriteInvestment(FPlan, Broker());
  Grid().UpdateYTDLabels(HoldingPeriod());
  SetBusy(true);
  // The tag and a weak reference to FAlive are captured, so the late callback can tell whether
  // this run and this object still exist.
  const unsigned tag = FRunTag;
  std::weak_ptr<int> alive = FAlive;
  // The done event comes on the last worker: it hands the figures to the
  // user-interface thread, where the tag decides.
  const bool started = RunCurves({tcCompFridayEW, tcCompMondayEW, tcCompPW, tcConstMondayCashEW,
                                  tcConstMondayCashPW, tcConstMondayCashOW},
                                 [this, tag, alive](const TCurveRunResults& AResults) {
                                   // The callback runs on the last worker thread, so its work is
                                   // queued to the user-interface thread.
                                   UiBridge().Queue([this, tag, alive, AResults] {
                                     // An expired pointer means this object is gone, and a
                                     // different tag means a newer Run or a Clear came after;
                                     // either way nothing is touched.
                                     if (alive.expired() || tag != FRunTag) return;
                                     OnWalletSeriesDone(AResults);
                                   });
                                 });
  // No workers means no callback, so the busy state must be cleared here.
  if (!started) SetBusy(false);
}

void TPerformance::OnWalletSeriesDone(TCurveRunResults AResults) {
  const int hp = HoldingPeriod();
  for (const TCurveRunResult& r : AResults.Curves) {
    const TCurve invest =
        r.Curve >= tcConstMondayCashEW ? static_cast<TCurve>(r.Curve + 1) : r.Curve;
    if (r.Valid()) {
      Grid().WriteCurveStatistics(r.Curve, r.Statistics.Curve, hp,
                                  CurveSeries().Series(invest)->Points.Count());
    } else {
      // Its points end where it failed: no line, no figures.
      CurveSeries().Series(r.Curve)->Points.Clear();
      CurveSeries().Series(invest)->Points.Clear();
      Grid().WriteInvalidCurve(r.Curve);
    }
    FChartsPanel->ShowSeries(r.Curve);
    // A constant curve also shows its stock series beside the cash series.
    if (r.Curve >= tcConstMondayCashEW) FChartsPanel->ShowSeries(invest);
  }
  // The constant-investment curve against the same capital in the benchmark.
  CompareWithBenchmark(AResults);
  if (AResults.Compared) {
    FChartsPanel->ShowSeries(tcConstCashVeVBenchmark);
    FChartsPanel->ShowSeries(tcConstStockVeVBenchmark);
  }
  Grid().WriteVeVStatistics(AResults.VeV, FDatabase.Settings().RiskFreeRate);
  FChartsPanel->FitAxes(ctCompound);
  FChartsPanel->FitAxes(ctConstant);
  // These are set before BacktestDone, so listeners see the curves as finished.
  FCurvesDone = true;
  SetBusy(false);
  emit BacktestDone();
  // After the tab came to the front, so that the message stays above it.
  if (const std::string errors = AResults.Errors(); !errors.empty()) ShowError(errors);
}

// ---------------------------------------------------------------- controls

void TPerformance::DrawSymbolCurve() {
  if (!HasBacktest()) return;
  if (FrbSymbol->isChecked()) {
    UpdateSymbolLabel();
    FChartsPanel->DrawSymbolCurve(FedSymbol->text().toStdString());
  } else {
    const int n = FnbRandomPicks->value();
    // The pick count is saved before drawing, so the next session reopens with it.
    FDatabase.SettingsUI().RandomPicks = n;
    FChartsPanel->DrawRandomCurve(n);
  }
}

void TPerformance::UpdateSymbolLabel() {
  // The text is trimmed, made upper case and cut to 10 characters, then written back only if it
  // changed, so the field shows the symbol exactly as it is used.
  const QString symbol = FedSymbol->text().trimmed().toUpper().left(10);
  if (FedSymbol->text() != symbol) FedSymbol->setText(symbol);
  const int id = FQuotes.GetSymbolID(symbol.toStdString());
  // An empty or unknown symbol shows NoHistoricalData and leaves the stored symbol unchanged.
  if (symbol.isEmpty() || id < 0) {
    FlbSymbol->setText(NoHistoricalData);
    return;
  }
  const std::string name = symbol.toStdString();
  std::string company;
  // The symbol itself is shown when no company name loads.
  if (!FDatabase.SymbolLoad(company, name, true) || company.empty()) company = name;
  FlbSymbol->setText(Q(company));
  FDatabase.SettingsUI().Symbol = name;
}

void TPerformance::DoSymbolChange() {
  const bool symbol = FrbSymbol->isChecked();
  FedSymbol->setEnabled(symbol);
  FnbRandomPicks->setEnabled(!symbol);
  FDatabase.SettingsUI().SelectSymbol = symbol;
  DrawSymbolCurve();
}

void TPerformance::DoShowCurveChange(TCurve ACurve, bool AChecked) {
  int& bits = FDatabase.SettingsUI().PerformanceCurves;
  // Each curve owns bit 1 << ACurve; ticking curve 3 sets bit 8.
  bits = AChecked ? bits | (1 << ACurve) : bits & ~(1 << ACurve);
  if (TCurveSeries* s = CurveSeries().Series(ACurve)) s->Active = AChecked;
  FChartsPanel->UpdateSeriesVisibility(ACurve);
  // Only the chart that holds the curve is refitted.
  FChartsPanel->FitAxes(IsCompoundCurve(ACurve) ? ctCompound : ctConstant);
}

// ---------------------------------------------------------------- docking

void TPerformance::UnDock(bool AClick) {
  // When already undocked, the existing window is brought forward instead of opening another.
  if (FChartWin) {
    FChartWin->raise();
    FChartWin->activateWindow();
    return;
  }
  TGUIOptions& options = FDatabase.SettingsUI().GUIOptions;
  // The user's undock clears the saved docked choice, so later runs open undocked too.
  if (AClick) options.SetIndex(kDockedBit, false);
  // The holder is remembered the first time, while FMain still sits in it.
  if (!FMainHolder) FMainHolder = FMain->parentWidget();
  // The view stays in the tab when the user docked it last, or when an automatic call finds no
  // holder.
  if (options.GetIndex(kDockedBit) || (!AClick && !FMainHolder)) {
    SetTabVisible(true);
    return;
  }
  auto* win = new QWidget(nullptr, Qt::Window);
  win->setObjectName("PerformanceWindow");
  win->setWindowTitle("Performance");
  // The window is not deleted on close, because the event filter docks FMain first and then
  // deletes the window itself.
  win->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* l = new QVBoxLayout(win);
  l->setContentsMargins(4, 4, 4, 4);
  l->addWidget(FMain);
  FMain->show();
  win->resize(1400, 820);
  const TFSettingsUI& ui = FDatabase.SettingsUI();
  const QPoint pos(ui.ChartsLeft, ui.ChartsTop);
  // The saved position is used only if a screen lies at that point.
  if (QGuiApplication::screenAt(pos)) win->move(pos);
  win->installEventFilter(this);
  FChartWin = win;
  FUnDock->hide();
  // ChartsState 2 is the maximized state that Dock stores.
  if (ui.ChartsState == 2)
    win->showMaximized();
  else
    win->show();
  SetTabVisible(false);
}

void TPerformance::Dock(bool AByUser) {
  if (!FChartWin) return;
  QWidget* win = FChartWin;
  TFSettingsUI& ui = FDatabase.SettingsUI();
  if (AByUser) ui.GUIOptions.SetIndex(kDockedBit, true);
  // FMain goes back into the holder's layout when there is one; otherwise it is only reparented.
  if (FMainHolder && FMainHolder->layout())
    FMainHolder->layout()->addWidget(FMain);
  else
    FMain->setParent(FMainHolder);
  FMain->show();
  FUnDock->show();
  // The window's place and state are read before it is deleted.
  ui.ChartsTop = win->y();
  ui.ChartsLeft = win->x();
  ui.ChartsState = win->isMaximized() ? 2 : 0;
  win->removeEventFilter(this);
  FChartWin.clear();
  // deleteLater, because Dock can run inside the window's own close event.
  win->deleteLater();
  // The tab comes back only when there is a backtest to show.
  if (HasBacktest()) SetTabVisible(true);
}

bool TPerformance::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject == FChartWin.data() && AEvent->type() == QEvent::Close) {
    Dock(true);
    // Returning false lets the close go on after docking.
    return false;
  }
  return QObject::eventFilter(AObject, AEvent);
}

void TPerformance::Close() {
  Dock(false);
  SetTabVisible(false);
}

void TPerformance::Clear() {
  // Bumping the tag makes results still in flight from an earlier run drop themselves.
  ++FRunTag;
  Dock(false);
  ClearBacktest();
  FCurvesDone = false;
  SetBusy(false);
  SetTabVisible(false);
}

// ---------------------------------------------------------------- exports

std::string TPerformance::ExportCharts(const std::string& ADebugFolder) {
  namespace fs = std::filesystem;
  const fs::path root(ADebugFolder);
  const std::string folders[3] = {(root / "ChartCompound").string(),
                                  (root / "ChartConstant").string(),
                                  (root / "ChartMiscellaneous").string()};
  // Every folder is checked and prepared before any file is written, so a refusal leaves no
  // partial export.
  for (const std::string& f : folders) {
    if (const std::string refusal = OutputFolderRefusal(f); !refusal.empty()) return refusal;
    if (!PrepareExportFolder(f)) return "Cannot write into " + f;
  }
  // One name set per folder, so SafeSeriesFileName never gives two series in the same folder the
  // same file name.
  std::set<std::string> used[3];
  // The first file that could not be written; the message must not claim it saved.
  std::string failed;
  const auto write = [&failed](const fs::path& APath, const TPointSeries& APoints) {
    // Writing goes on after a failure, but only the first failed path is reported.
    if (!WriteSeriesFile(APath.string(), APoints, true) && failed.empty()) failed = APath.string();
  };
  for (int i = 0; i < CurveSeries().Count(); ++i) {
    const TCurveSeries& s = CurveSeries()[i];
    // Compound curves go to the first folder and all others to the second.
    const int k = IsCompoundCurve(s.Curve) ? 0 : 1;
    write(fs::path(folders[k]) / (SafeSeriesFileName(s.Title, used[k]) + ".txt"), s.Points);
  }
  // The chart-only series: points back from the chart's milliseconds to days.
  const auto fromChart = [](const QLineSeries* AQ) {
    TPointSeries p;
    for (const QPointF& q : AQ->points())
      p.Add(std::round(q.x() / 86400000.0 + 25569 - TTradeDate::OriginDateTime), q.y());
    return p;
  };
  const std::pair<const char*, QLineSeries*> misc[] = {
      {"StocksBeforeRanking", FChartsPanel->PickCountSeries(false)},
      {"StocksRequired", FChartsPanel->PickCountSeries(true)},
      {"Volatility", FChartsPanel->VolatilitySeries()}};
  for (const auto& [name, q] : misc)
    write(fs::path(folders[2]) / (SafeSeriesFileName(name, used[2]) + ".txt"), fromChart(q));
  if (!failed.empty()) return "Cannot write " + failed;
  // The signal is emitted only when every file was written.
  emit ChartsExported(QString::fromStdString(folders[2]));
  return "Curves are saved in:\n   " + folders[0] + "\n   " + folders[1] + "\n   " + folders[2] +
         "\n\nOld data is erased";
}

std::string TPerformance::ExportWeightingRatios(const std::string& ADebugFolder, bool& AOk) {
  AOk = false;
  if (!FOWRatios || FOWRatios->Count() == 0) return "No weighting ratios available";
  // The ratios always go to the same file name in the debug folder.
  const std::string path = (std::filesystem::path(ADebugFolder) / "OWRatios4_4_4.CSV").string();
  if (const std::string refusal = OutputFileRefusal(path); !refusal.empty()) return refusal;
  // AOk reports only whether the save succeeded; the returned text is the path or the failure.
  AOk = FOWRatios->SaveToFile(path);
  return AOk ? path : "Cannot write " + path;
}

}  // namespace orv
