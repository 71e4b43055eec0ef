#include "app/Performance.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QLogValueAxis>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "analysis/BacktestRun.h"
#include "analysis/BenchmarkComparison.h"
#include "analysis/ChartExport.h"
#include "app/MainRules.h"
#include "app/PerformanceReport.h"
#include "core/OutputFiles.h"
#include "core/UiBridge.h"
#include "engine/Quotes.h"
#include "engine/ui/FormWeighting.h"
#include "marketdata/BenchMark.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

constexpr int kDockedBit = 1;

QString Q(const std::string& A) { return QString::fromStdString(A); }

// "&&" in the grid's texts shows one "&" in a label.
QString LabelText(const std::string& A) { return Q(A).replace("&&", "&"); }

bool IsCompound(TCurve ACurve) { return static_cast<int>(ACurve) <= static_cast<int>(tcCompSP500); }

QChartView* NewChart(QWidget* AParent, const QString& AName) {
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignTop);
  auto* view = new QChartView(chart, AParent);
  view->setObjectName(AName);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(200);
  return view;
}

QDateTimeAxis* DateAxis(QChart* AChart) {
  auto* x = new QDateTimeAxis;
  x->setFormat("MMM yyyy");
  x->setTickCount(6);
  AChart->addAxis(x, Qt::AlignBottom);
  return x;
}

QList<QPointF> DatePoints(const TPointSeries& ASeries, bool APositiveOnly) {
  QList<QPointF> points;
  points.reserve(ASeries.Count());
  for (const TSeriesPoint& p : ASeries.Points()) {
    if (APositiveOnly && !(p.Y > 0)) continue;  // a log axis cannot show them
    points << QPointF(static_cast<double>(TradeDateMSecs(TTradeDate(static_cast<int>(p.X)))), p.Y);
  }
  return points;
}

// A cell keeps the grid's place and width: a text wider than its cell is
// set in a smaller font until it fits (no smaller than 6 points) instead of
// being cut at both ends.
void FitCellText(QLabel* ALabel, const QFont& ABase) {
  QFont f = ABase;
  const int room = ALabel->contentsRect().width() - 2;
  while (f.pointSizeF() > 6.0 && QFontMetrics(f).horizontalAdvance(ALabel->text()) > room)
    f.setPointSizeF(f.pointSizeF() - 0.25);
  ALabel->setFont(f);
  ALabel->setToolTip(QFontMetrics(f).horizontalAdvance(ALabel->text()) > room ? ALabel->text()
                                                                              : QString());
}

// A chart's title in a font small enough for the chart's width (from the
// title font the chart started with, down to 6 points): a long title is not
// cut off at the right.
void FitChartTitle(QChartView* AView) {
  QChart* chart = AView->chart();
  QVariant base = AView->property("titleFont");
  if (!base.isValid()) {
    base = chart->titleFont();
    AView->setProperty("titleFont", base);
  }
  QFont f = base.value<QFont>();
  // The title's line: the view less the chart's margins and its frame.
  const int room = AView->width() - chart->margins().left() - chart->margins().right() - 20;
  while (f.pointSizeF() > 6.0 && QFontMetrics(f).horizontalAdvance(chart->title()) > room)
    f.setPointSizeF(f.pointSizeF() - 0.25);
  chart->setTitleFont(f);
}

}  // namespace

TPerformance::TPerformance(TPMDatabase& ADatabase, const TQuotesManager& AQuotes,
                           const TSnP500& AIndex, QObject* AParent)
    : QObject(AParent), TCustomPerformance(AQuotes, AIndex, &ADatabase), FDatabase(ADatabase) {
  CreateView();
}

TPerformance::~TPerformance() {
  // Workers first: they write the series this object owns.
  StopReaders();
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
  FnbRandomPicks->setValue(std::clamp(ui.RandomPicks, RandomPicksMin, RandomPicksMax));
  FedSymbol->setText(Q(ui.Symbol));
  (ui.SelectSymbol ? FrbSymbol : FrbRandom500)->setChecked(true);
  FedSymbol->setEnabled(ui.SelectSymbol);
  FnbRandomPicks->setEnabled(!ui.SelectSymbol);
  connect(FrbSymbol, &QRadioButton::toggled, this, [this](bool) { DoSymbolChange(); });
  connect(FedSymbol, &QLineEdit::editingFinished, this, [this] { UpdateSymbolLabel(); });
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
  for (QWidget* w : {FloChartCompound, FloChartConstant, FloVolatility, FloPickCount}) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
  }
  FrectStatistics = new QWidget;
  FrectStatistics->setObjectName("rectStatistics");
  FrectStatistics->setFixedSize(600,
                                TStatisticsGrid::WorstRunRow * TStatisticsGrid::LabelHeight + 4);
  // The grid's columns are 85 px wide: a compact font keeps the heads whole.
  QFont compact = FrectStatistics->font();
  compact.setPointSizeF(7.5);
  FrectStatistics->setFont(compact);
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
  right->addWidget(FrectStatistics, 0);
  right->addWidget(FWorstRunSlot, 0);
  auto* small = new QHBoxLayout;
  small->addWidget(FloPickCount, 1);
  small->addWidget(FloVolatility, 1);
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

  CreateCharts();
  CreateGrid();
  CreateShowBoxes();
}

void TPerformance::CreateCharts() {
  FCharts[ctCompound] = NewChart(FloChartCompound, "ChartCompound");
  FCharts[ctConstant] = NewChart(FloChartConstant, "ChartConstant");
  FCharts[ctVolatility] = NewChart(FloVolatility, "ChartVolatility");
  FCharts[ctPickCount] = NewChart(FloPickCount, "ChartPickCount");
  FloChartCompound->layout()->addWidget(FCharts[ctCompound]);
  FloChartConstant->layout()->addWidget(FCharts[ctConstant]);
  FloVolatility->layout()->addWidget(FCharts[ctVolatility]);
  FloPickCount->layout()->addWidget(FCharts[ctPickCount]);
  FCharts[ctCompound]->chart()->setTitle(
      "Compounded Net Liquidation Value (Mondays include broker fees & tax)");
  FCharts[ctConstant]->chart()->setTitle("Constant investment (Mondays include broker fees & tax)");
  FCharts[ctPickCount]->chart()->setTitle("Number of stocks after screening");
  FCharts[ctVolatility]->chart()->setTitle("Volatility");
  for (QChartView* view : FCharts) view->installEventFilter(this);
  // The small charts leave a row above their titles for their toggles.
  for (TChartTypes c : {ctPickCount, ctVolatility}) {
    QMargins m = FCharts[c]->chart()->margins();
    m.setTop(m.top() + 20);
    FCharts[c]->chart()->setMargins(m);
  }

  QChart* compound = FCharts[ctCompound]->chart();
  QDateTimeAxis* cx = DateAxis(compound);
  auto* cy = new QLogValueAxis;
  cy->setBase(10);
  cy->setLabelFormat("%g");
  cy->setMinorTickCount(8);
  cy->setMinorGridLinePen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
  compound->addAxis(cy, Qt::AlignLeft);
  QChart* constant = FCharts[ctConstant]->chart();
  QDateTimeAxis* kx = DateAxis(constant);
  auto* ky = new QValueAxis;
  // Dollars with thousands separators: "%.0f" in the chart's locale.
  ky->setLabelFormat("%.0f");
  constant->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  constant->setLocalizeNumbers(true);
  constant->addAxis(ky, Qt::AlignLeft);
  for (int i = 0; i < CurveSeries().Count(); ++i) {
    const TCurveSeries& c = CurveSeries()[i];
    auto* s = new QLineSeries;
    s->setName(Q(c.Title));
    QChart* chart = IsCompound(c.Curve) ? compound : constant;
    chart->addSeries(s);
    // After adding: the chart's theme colours a series as it is added.
    const bool dashed = c.Curve == tcConstMondayStockEW || c.Curve == tcConstMondayStockPW ||
                        c.Curve == tcConstMondayStockOW;
    s->setPen(
        QPen(QColor::fromRgba(c.Colour), dashed ? 1 : 1.5, dashed ? Qt::DashLine : Qt::SolidLine));
    s->attachAxis(IsCompound(c.Curve) ? static_cast<QAbstractAxis*>(cx) : kx);
    s->attachAxis(IsCompound(c.Curve) ? static_cast<QAbstractAxis*>(cy) : ky);
    s->setVisible(false);
    FSeries[c.Curve] = s;
  }

  QChart* vol = FCharts[ctVolatility]->chart();
  QDateTimeAxis* vx = DateAxis(vol);
  auto* vy = new QValueAxis;
  vy->setLabelFormat("%.0f");
  vol->addAxis(vy, Qt::AlignLeft);
  FVolatilitySeries = new QLineSeries;
  FVolatilitySeries->setName("Volatility");
  vol->addSeries(FVolatilitySeries);
  FVolatilitySeries->attachAxis(vx);
  FVolatilitySeries->attachAxis(vy);
  vol->legend()->hide();

  QChart* picks = FCharts[ctPickCount]->chart();
  QDateTimeAxis* px = DateAxis(picks);
  auto* py = new QValueAxis;
  py->setLabelFormat("%.0f");
  picks->addAxis(py, Qt::AlignLeft);
  FSeriesPickCount = new QLineSeries;
  FSeriesPickCount->setName("actual");
  FSeriesPickCountMin = new QLineSeries;
  FSeriesPickCountMin->setName("required for ranking");
  FSeriesPickCountMin->setColor(Qt::red);
  for (QLineSeries* s : {FSeriesPickCount, FSeriesPickCountMin}) {
    picks->addSeries(s);
    s->attachAxis(px);
    s->attachAxis(py);
  }
  FSeriesPickCountMin->setColor(Qt::red);
  // The two small charts have room for years only.
  for (QDateTimeAxis* x : {px, vx}) {
    x->setFormat("yyyy");
    x->setTickCount(4);
  }
  for (int c = 0; c < 2; ++c)
    for (QLegendMarker* m : FCharts[c]->chart()->legend()->markers()) m->setVisible(false);
}

void TPerformance::CreateGrid() {
  FloStatisticsOW = new QWidget(FrectStatistics);
  FloStatisticsOW->setObjectName("loStatisticsOW");
  FloStatisticsCompound = new QWidget(FrectStatistics);
  FloStatisticsCompound->setObjectName("loStatisticsCompound");
  FloStatisticsMarketTiming = new QWidget(FrectStatistics);
  FloStatisticsMarketTiming->setObjectName("loStatisticsMarketTiming");
  // Each container covers the rows of its cells; labels sit relative to it.
  const int lh = TStatisticsGrid::LabelHeight;
  auto area = [&](TStatArea A) -> QWidget* {
    switch (A) {
      case saOptimal:
        return FloStatisticsOW;
      case saCompound:
        return FloStatisticsCompound;
      case saMarketTiming:
        return FloStatisticsMarketTiming;
      default:
        return FrectStatistics;
    }
  };
  FloStatisticsCompound->setGeometry(0, 8 * lh, 600, 7 * lh);
  FloStatisticsMarketTiming->setGeometry(0, 8 * lh, 600, 7 * lh);
  FloStatisticsOW->setGeometry(70 + 85 * 3, 0, 85, 24 * lh);
  for (const TStatCell& c : FGrid.Cells()) {
    QWidget* parent = area(c.Area);
    auto* l = new QLabel(LabelText(c.Text), parent);
    l->setObjectName(QString("Cell%1").arg(c.Id));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment((c.Align == saLeft    ? Qt::AlignLeft
                     : c.Align == saRight ? Qt::AlignRight
                                          : Qt::AlignHCenter) |
                    Qt::AlignVCenter);
    QFont f = l->font();
    f.setBold(c.Style == ssHead);
    f.setItalic(c.Style == ssItalic);
    l->setFont(f);
    if (c.Style == ssSubHead) l->setStyleSheet("color: #404040;");
    const QPoint origin = parent == FrectStatistics ? QPoint(0, 0) : parent->pos();
    l->setGeometry(c.X - origin.x(), c.Row * lh - origin.y(), c.Width, lh);
    l->setProperty("baseFont", f);
    // The plan's title runs across the row; every other text keeps to its cell.
    if (c.Id != 0) FitCellText(l, f);
    FLabels[c.Id] = l;
  }
  FloStatisticsMarketTiming->hide();  // shown with the market-timing chart
  FloStatisticsOW->hide();
  FGrid.OnChange = [this](int AId) {
    const TStatCell* c = FGrid.Cell(AId);
    QLabel* l = FLabels[AId];
    l->setText(LabelText(c->Text));
    l->resize(c->Width, l->height());
    if (AId != 0) FitCellText(l, l->property("baseFont").value<QFont>());
  };
}

void TPerformance::CreateShowBoxes() {
  const int lh = TStatisticsGrid::LabelHeight;
  const int bits = FDatabase.SettingsUI().PerformanceCurves;
  for (int i = 0; i < CurveSeries().Count(); ++i) {
    const TCurve curve = CurveSeries()[i].Curve;
    int table = 0, column = 0, shift = 0;
    if (!TStatisticsGrid::CurveColumn(curve, table, column)) {
      if (!TStatisticsGrid::CurveColumn(static_cast<TCurve>(curve - 1), table, column)) continue;
      shift = 16;
    }
    QWidget* parent = curve == tcConstMondayCashOW || curve == tcConstMondayStockOW
                          ? FloStatisticsOW
                      : table == 1 ? FloStatisticsCompound
                                   : FrectStatistics;
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString("Show%1").arg(static_cast<int>(curve)));
    box->setToolTip(Q(CurveLongName(curve)));
    const int top = table == 1 ? 7 : 15;
    const QPoint origin = parent == FrectStatistics ? QPoint(0, 0) : parent->pos();
    const int x = 70 + 85 * column + 85 / 2 - 8 + shift;
    box->setGeometry(x - origin.x(), (top + 2) * lh - origin.y(), 16, lh);
    box->setChecked((bits >> static_cast<int>(curve)) & 1);
    CurveSeries()[i].Active = box->isChecked();
    connect(box, &QCheckBox::toggled, this,
            [this, curve](bool AOn) { DoShowCurveChange(curve, AOn); });
    FShow[curve] = box;
  }
}

QLabel* TPerformance::CellLabel(int AId) const {
  auto f = FLabels.find(AId);
  return f == FLabels.end() ? nullptr : f->second;
}

QCheckBox* TPerformance::ShowBox(TCurve ACurve) const {
  auto f = FShow.find(ACurve);
  return f == FShow.end() ? nullptr : f->second;
}

QLineSeries* TPerformance::ChartSeries(TCurve ACurve) const {
  auto f = FSeries.find(ACurve);
  return f == FSeries.end() ? nullptr : f->second;
}

bool TPerformance::Busy() const { return !FAniWait->isHidden(); }

void TPerformance::SetBusy(bool ABusy) { FAniWait->setVisible(ABusy); }

void TPerformance::SetTabVisible(bool AVisible) {
  if (FTabVisible == AVisible) return;
  FTabVisible = AVisible;
  emit TabChange(AVisible);
}

// ---------------------------------------------------------------- back test

std::string TPerformance::Run(const TFGameplans& APlan) {
  // Reports of the previous run still queued are dropped by the tag.
  ++FRunTag;
  FCurvesDone = false;
  SetBusy(false);
  const std::string error = TCustomPerformance::Run(APlan, nullptr, false);
  if (!error.empty()) return error;
  Initialize();
  UnDock(false);
  return {};
}

std::string TPerformance::UpdateWeightingFactors(bool Silent) {
  if (!FOWRatios) FOWRatios = std::make_unique<TOWRatios>();
  std::string failure;
  if (!TFormWeighting::Execute(*FOWRatios, BacktestInput(), Silent, FMain, &failure)) {
    FOWRatios.reset();
    return WeightingError(failure);
  }
  return {};
}

void TPerformance::ShowError(const std::string& AText) {
  if (OnError) {
    OnError(AText);
    return;
  }
  // Not modal: the report arrives from a worker and must not stop the loop.
  auto* box = new QMessageBox(QMessageBox::Warning, "Orvandel", Q(AText), QMessageBox::Ok,
                              FMain ? FMain->window() : nullptr);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  box->raise();
}

void TPerformance::Initialize() {
  FGrid.WriteTitle(FPlan);
  FGrid.UpdatePrWLabel(FPlan);
  FGrid.UpdateCustomWeightingLabels(FPlan);
  FloStatisticsOW->setVisible(FPlan.Risks.Weighting.IsSelected);
  const std::string prw = TStatisticsGrid::PrWTitle(FPlan);
  CurveSeries().Series(tcCompPW)->Title = prw;
  CurveSeries().Series(tcConstMondayCashPW)->Title = prw + " cashflow";
  CurveSeries().Series(tcConstMondayStockPW)->Title = prw + " net liquidation value";
  UpdateSymbolLabel();
  DrawPickCount();
  GetWalletSeries();
  DrawBenchmark();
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
      AParam = TCurveParam::CreateRec(ACurve, nullptr, series(ACurve));
      result = true;
      break;
    case tcCompRandom500: {
      AParam = TCurveParam::CreateRec(ACurve, nullptr, series(ACurve));
      std::string title = CurveShortName(ACurve);
      title.replace(title.find('#'), 1, std::to_string(FDatabase.SettingsUI().RandomPicks));
      CurveSeries().Series(ACurve)->Title = title;
      result = true;
      break;
    }
    case tcConstMondayCashEW:
    case tcConstMondayCashPW: {
      const TCurve stock = static_cast<TCurve>(ACurve + 1);
      AParam = TCurveParam::CreateRec(ACurve, series(ACurve), series(stock));
      if (ACurve == tcConstMondayCashEW) {
        CurveSeries().Series(ACurve)->Title = std::string(CurveShortName(ACurve)) + " cashflow";
        CurveSeries().Series(stock)->Title =
            std::string(CurveShortName(ACurve)) + " net liquidation value";
      }
      result = true;
      break;
    }
    case tcConstMondayCashOW:
      if (FWeightingSelected && FOWRatios && FOWRatios->Count() > 0) {
        AParam = TCurveParam::CreateRec(ACurve, series(ACurve), series(tcConstMondayStockOW));
        AParam.OWRatios = FOWRatios.get();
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
    for (TCurve c : {ACurve, static_cast<TCurve>(ACurve + 1)}) {
      if (c != ACurve && (ACurve < tcConstMondayCashEW || ACurve > tcConstMondayCashOW)) continue;
      if (TCurveSeries* s = CurveSeries().Series(c)) {
        const QCheckBox* box = ShowBox(c);
        s->Active = box && box->isChecked();
      }
    }
  }
  return result;
}

void TPerformance::GetWalletSeries() {
  FGrid.WriteInvestment(FPlan, Broker());
  FGrid.UpdateYTDLabels(HoldingPeriod());
  SetBusy(true);
  const unsigned tag = FRunTag;
  std::weak_ptr<int> alive = FAlive;
  // The done event comes on the last worker: it hands the figures to the
  // user-interface thread, where the tag decides.
  const bool started = RunCurves({tcCompFridayEW, tcCompMondayEW, tcCompPW, tcConstMondayCashEW,
                                  tcConstMondayCashPW, tcConstMondayCashOW},
                                 [this, tag, alive](const TCurveRunResults& AResults) {
                                   UiBridge().Queue([this, tag, alive, AResults] {
                                     if (alive.expired() || tag != FRunTag) return;
                                     OnWalletSeriesDone(AResults);
                                   });
                                 });
  if (!started) SetBusy(false);
}

void TPerformance::OnWalletSeriesDone(TCurveRunResults AResults) {
  const int hp = HoldingPeriod();
  for (const TCurveRunResult& r : AResults.Curves) {
    const TCurve invest =
        r.Curve >= tcConstMondayCashEW ? static_cast<TCurve>(r.Curve + 1) : r.Curve;
    if (r.Valid()) {
      FGrid.WriteCurveStatistics(r.Curve, r.Statistics.Curve, hp,
                                 CurveSeries().Series(invest)->Points.Count());
    } else {
      // Its points end where it failed: no line, no figures.
      CurveSeries().Series(r.Curve)->Points.Clear();
      CurveSeries().Series(invest)->Points.Clear();
      FGrid.WriteInvalidCurve(r.Curve);
    }
    ShowSeries(r.Curve);
    if (r.Curve >= tcConstMondayCashEW) ShowSeries(invest);
  }
  // The constant-investment curve against the same capital in the benchmark.
  CompareWithBenchmark(AResults);
  if (AResults.Compared) {
    ShowSeries(tcConstCashVeVBenchmark);
    ShowSeries(tcConstStockVeVBenchmark);
  }
  FGrid.WriteVeVStatistics(AResults.VeV, FDatabase.Settings().RiskFreeRate);
  FitAxes(ctCompound);
  FitAxes(ctConstant);
  FCurvesDone = true;
  SetBusy(false);
  emit BacktestDone();
  // After the tab came to the front, so that the message stays above it.
  if (const std::string errors = AResults.Errors(); !errors.empty()) ShowError(errors);
}

void TPerformance::WriteCompound(TCurveSeries& ASeries) {
  TCurveStatistics st;
  CalculateCompoundStatistics(st, ASeries.Points, HoldingPeriod());
  FGrid.WriteCurveStatistics(ASeries.Curve, st, HoldingPeriod(), ASeries.Points.Count());
}

void TPerformance::DrawBenchmark() {
  TCurveSeries& s = *CurveSeries().Series(tcCompSP500);
  GetBenchmarkSeries(s);
  s.Active = ShowBox(tcCompSP500)->isChecked();
  FGrid.SetText(121, std::string(BenchMarkCaption(FPlan.Backtest.Benchmark)) + " (F)");
  WriteCompound(s);
  ShowSeries(tcCompSP500);
  FitAxes(ctCompound);
}

void TPerformance::DrawPickCount() {
  TPointSeries actual, required;
  PortfolioHandler()->GetLineSeries(actual, required);
  // x is a Friday's day count, as in the curves.
  FSeriesPickCount->replace(DatePoints(actual, false));
  FSeriesPickCountMin->replace(DatePoints(required, false));
  FitAxes(ctPickCount);
}

void TPerformance::DrawSymbolCurve() {
  if (!HasBacktest()) return;
  TCurveSeries& s = *CurveSeries().Series(tcCompRandom500);
  TFSettingsUI& ui = FDatabase.SettingsUI();
  if (FrbSymbol->isChecked()) {
    UpdateSymbolLabel();
    const TSymbol symbol = FedSymbol->text().toStdString();
    if (FQuotes.GetSymbolID(symbol) < 0 || !GetSymbolSeries(s, symbol))
      return;  // column 3 unchanged
  } else {
    const int n = FnbRandomPicks->value();
    ui.RandomPicks = n;
    TPointSeries vol;
    std::string title;
    GetRandomSeries(&vol, &title, s, n);
    FVolatilitySeries->replace(DatePoints(vol, false));
    FCharts[ctVolatility]->chart()->setTitle(Q(title));
    FitChartTitle(FCharts[ctVolatility]);
    FitAxes(ctVolatility);
  }
  s.Active = ShowBox(tcCompRandom500)->isChecked();
  FGrid.SetText(131, s.Title);
  WriteCompound(s);
  ShowSeries(tcCompRandom500);
  FitAxes(ctCompound);
}

void TPerformance::ShowSeries(TCurve ACurve) {
  QLineSeries* q = ChartSeries(ACurve);
  const TCurveSeries* s = CurveSeries().Series(ACurve);
  if (!q || !s) return;
  q->setName(Q(s->Title));
  q->replace(DatePoints(s->Points, IsCompound(ACurve)));
  UpdateSeriesVisibility(ACurve);
}

void TPerformance::UpdateSeriesVisibility(TCurve ACurve) {
  QLineSeries* q = ChartSeries(ACurve);
  const TCurveSeries* s = CurveSeries().Series(ACurve);
  if (!q || !s) return;
  const bool shown = s->Active && q->count() > 0;
  q->setVisible(shown);
  // Hidden series keep no legend entry.
  for (QLegendMarker* m : q->chart()->legend()->markers(q)) m->setVisible(shown);
}

void TPerformance::FitAxes(TChartTypes AChart) {
  QChart* chart = FCharts[AChart]->chart();
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool any = false;
  for (QAbstractSeries* a : chart->series()) {
    auto* s = static_cast<QLineSeries*>(a);
    if (!s->isVisible()) continue;
    for (const QPointF& p : s->points()) {
      if (!any) {
        minX = maxX = p.x();
        minY = maxY = p.y();
        any = true;
      }
      minX = std::min(minX, p.x());
      maxX = std::max(maxX, p.x());
      minY = std::min(minY, p.y());
      maxY = std::max(maxY, p.y());
    }
  }
  if (!any) return;
  auto* x = chart->axes(Qt::Horizontal).front();
  auto* y = chart->axes(Qt::Vertical).front();
  x->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(minX), Qt::UTC),
              QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(maxX), Qt::UTC));
  if (auto* log = qobject_cast<QLogValueAxis*>(y)) {
    const double lo = std::pow(10, std::floor(std::log10(minY)));
    const double hi = std::pow(10, std::ceil(std::log10(maxY)));
    log->setRange(lo, hi > lo ? hi : lo * 10);
    // Large growth reads better with exponents; the minor grid then hides.
    const bool exponent = maxY >= 1000;
    log->setLabelFormat(exponent ? "%.1e" : "%g");
    log->setMinorGridLineVisible(!exponent);
  } else {
    const double pad = (maxY - minY) * 0.05 + (maxY == minY ? 1 : 0);
    y->setRange(AChart == ctPickCount || minY >= 0 ? std::max(0.0, minY - pad) : minY - pad,
                maxY + pad);
    // Round ticks (…, 50,000, 100,000, …) rather than the data's own bounds.
    static_cast<QValueAxis*>(y)->applyNiceNumbers();
  }
}

// ---------------------------------------------------------------- controls

void TPerformance::UpdateSymbolLabel() {
  const QString symbol = FedSymbol->text().trimmed().toUpper().left(10);
  if (FedSymbol->text() != symbol) FedSymbol->setText(symbol);
  const int id = FQuotes.GetSymbolID(symbol.toStdString());
  if (symbol.isEmpty() || id < 0) {
    FlbSymbol->setText(NoHistoricalData);
    return;
  }
  const std::string name = symbol.toStdString();
  std::string company;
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
  bits = AChecked ? bits | (1 << ACurve) : bits & ~(1 << ACurve);
  if (TCurveSeries* s = CurveSeries().Series(ACurve)) s->Active = AChecked;
  UpdateSeriesVisibility(ACurve);
  FitAxes(IsCompound(ACurve) ? ctCompound : ctConstant);
}

// ---------------------------------------------------------------- docking

void TPerformance::UnDock(bool AClick) {
  if (FChartWin) {
    FChartWin->raise();
    FChartWin->activateWindow();
    return;
  }
  TGUIOptions& options = FDatabase.SettingsUI().GUIOptions;
  if (AClick) options.SetIndex(kDockedBit, false);
  if (!FMainHolder) FMainHolder = FMain->parentWidget();
  if (options.GetIndex(kDockedBit) || (!AClick && !FMainHolder)) {
    SetTabVisible(true);
    return;
  }
  auto* win = new QWidget(nullptr, Qt::Window);
  win->setObjectName("PerformanceWindow");
  win->setWindowTitle("Performance");
  win->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* l = new QVBoxLayout(win);
  l->setContentsMargins(4, 4, 4, 4);
  l->addWidget(FMain);
  FMain->show();
  win->resize(1400, 820);
  const TFSettingsUI& ui = FDatabase.SettingsUI();
  const QPoint pos(ui.ChartsLeft, ui.ChartsTop);
  if (QGuiApplication::screenAt(pos)) win->move(pos);
  win->installEventFilter(this);
  FChartWin = win;
  FUnDock->hide();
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
  if (FMainHolder && FMainHolder->layout())
    FMainHolder->layout()->addWidget(FMain);
  else
    FMain->setParent(FMainHolder);
  FMain->show();
  FUnDock->show();
  ui.ChartsTop = win->y();
  ui.ChartsLeft = win->x();
  ui.ChartsState = win->isMaximized() ? 2 : 0;
  win->removeEventFilter(this);
  FChartWin.clear();
  win->deleteLater();
  if (HasBacktest()) SetTabVisible(true);
}

bool TPerformance::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AEvent->type() == QEvent::Resize)
    for (QChartView* view : FCharts)
      if (AObject == view) FitChartTitle(view);
  if (AObject == FChartWin.data() && AEvent->type() == QEvent::Close) {
    Dock(true);
    return false;
  }
  return QObject::eventFilter(AObject, AEvent);
}

void TPerformance::Close() {
  Dock(false);
  SetTabVisible(false);
}

void TPerformance::Clear() {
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
  for (const std::string& f : folders) {
    if (const std::string refusal = OutputFolderRefusal(f); !refusal.empty()) return refusal;
    if (!PrepareExportFolder(f)) return "Cannot write into " + f;
  }
  std::set<std::string> used[3];
  // The first file that could not be written; the message must not claim it saved.
  std::string failed;
  const auto write = [&failed](const fs::path& APath, const TPointSeries& APoints) {
    if (!WriteSeriesFile(APath.string(), APoints, true) && failed.empty()) failed = APath.string();
  };
  for (int i = 0; i < CurveSeries().Count(); ++i) {
    const TCurveSeries& s = CurveSeries()[i];
    const int k = IsCompound(s.Curve) ? 0 : 1;
    write(fs::path(folders[k]) / (SafeSeriesFileName(s.Title, used[k]) + ".txt"), s.Points);
  }
  // The chart-only series: points back from the chart's milliseconds to days.
  const auto fromChart = [](const QLineSeries* AQ) {
    TPointSeries p;
    for (const QPointF& q : AQ->points())
      p.Add(std::round(q.x() / 86400000.0 + 25569 - TTradeDate::OriginDateTime), q.y());
    return p;
  };
  const std::pair<const char*, QLineSeries*> misc[] = {{"StocksBeforeRanking", FSeriesPickCount},
                                                       {"StocksRequired", FSeriesPickCountMin},
                                                       {"Volatility", FVolatilitySeries}};
  for (const auto& [name, q] : misc)
    write(fs::path(folders[2]) / (SafeSeriesFileName(name, used[2]) + ".txt"), fromChart(q));
  if (!failed.empty()) return "Cannot write " + failed;
  emit ChartsExported(QString::fromStdString(folders[2]));
  return "Curves are saved in:\n   " + folders[0] + "\n   " + folders[1] + "\n   " + folders[2] +
         "\n\nOld data is erased";
}

std::string TPerformance::ExportWeightingRatios(const std::string& ADebugFolder, bool& AOk) {
  AOk = false;
  if (!FOWRatios || FOWRatios->Count() == 0) return "No weighting ratios available";
  const std::string path = (std::filesystem::path(ADebugFolder) / "OWRatios4_4_4.CSV").string();
  if (const std::string refusal = OutputFileRefusal(path); !refusal.empty()) return refusal;
  AOk = FOWRatios->SaveToFile(path);
  return AOk ? path : "Cannot write " + path;
}

}  // namespace orv
