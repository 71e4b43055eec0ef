/*
 * Builds the Qt widgets behind the timing views: a bar chart of market-timing results by holding
 * period, a fixed grid of the table texts, a label panel for the default, worst and best runs with
 * its curve list, and the line series of the volatility chart. TMarketTiming gets results through
 * the ResultsArrived and ResultsCleared overrides, copies them into three bar sets, and Redraw
 * switches between the reward/risk pair and the MAR set. TVolatilityChartSeries keeps its series
 * and value axes out of the chart until Show or ShowVolatility. Each of those calls Hide first, so
 * nothing is added twice. Point lists carry day numbers, which DayToChartTime turns into UTC
 * milliseconds.
 */
#include "app/TimingViews.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPixmap>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QTimeZone>
#include <QValueAxis>
#include <algorithm>

#include "marketdata/SnP500.h"

namespace orv {

namespace {

// The colour words are 0xAARRGGBB, so fromRgba takes the alpha from the top byte.
QColor Argb(std::uint32_t A) { return QColor::fromRgba(A); }

// Series hidden from the legend hide their markers too.
void HideFromLegend(QChart* AChart, QAbstractSeries* ASeries) {
  // Only the legend entry is hidden; the series itself keeps its own visibility.
  for (QLegendMarker* m : AChart->legend()->markers(ASeries)) m->setVisible(false);
}

}  // namespace

// The origin is computed once. Fractional days keep the time of day: 1.5 days gives origin +
// 129,600,000 ms.
qint64 DayToChartTime(double ADays) {
  // Day 0 of the trade dates is Monday 18 December 1961.
  static const qint64 origin =
      QDateTime(QDate(1961, 12, 18), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
  // The cast truncates toward zero. Negative day numbers give times before the origin.
  return origin + static_cast<qint64>(ADays * 86400000.0);
}

// ------------------------------------------------------------ market timing

TMarketTiming::TMarketTiming(TWalletSeries& AWalletSeries, QWidget* ALayout, QWidget* AParent,
                             TNotify AOnTimingDone)
    : QWidget(ALayout ? ALayout->parentWidget() : AParent),
      TCustomMarketTiming(AWalletSeries, std::move(AOnTimingDone)) {
  FKind = mkMarket;
  // The panel shares the container's parent, so copying the container's geometry places it exactly
  // over the container.
  if (ALayout) {
    QRect r = ALayout->geometry();
    r.setWidth(r.width() - 2);
    setGeometry(r);
  } else {
    resize(640, 360);
  }
  // Without autoFillBackground the white palette would not be painted, and the widget beneath
  // would show through.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  FChart = new QChart;
  FChart->setBackgroundRoundness(0);
  FChart->setBackgroundBrush(Qt::white);
  FChart->setDropShadowEnabled(false);
  FChart->legend()->setAlignment(Qt::AlignTop);
  FChart->legend()->setVisible(true);
  FChart->setMargins(QMargins(4, 4, 4, 4));
  // The view takes ownership of the chart, so FChart is not deleted here.
  FView = new QChartView(FChart, this);
  FView->setRenderHint(QPainter::Antialiasing);
  FView->setFrameShape(QFrame::NoFrame);
  InitializeSeries();

  FCurveLabel = new QLabel("Curve:", this);
  FCurveSelect = new QComboBox(this);
  FCurveSelect->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The items are added before the connect below, so filling the list raises no curve change.
  for (TCurve c : kMarketTimingCurves) FCurveSelect->addItem(QString::fromUtf8(CurveLongName(c)));
  FCurveSelect->setCurrentIndex(0);
  FRBRiskReward = new QRadioButton("Risk, Reward", this);
  FRBMAR = new QRadioButton("MAR", this);
  // LayoutHeader reads the size hints of the combo and both radio buttons and places FView. It
  // must therefore run after all of them exist. The 70 px are left for the owner's toggle button.
  LayoutHeader(70);
  // The group is exclusive, so checking one button unchecks the other.
  FGroup = new QButtonGroup(this);
  FGroup->setObjectName("RISKMAR");
  FGroup->addButton(FRBRiskReward);
  FGroup->addButton(FRBMAR);
  FRBRiskReward->setChecked(true);
  // The check above happens before its signal is connected. FOption is set by hand to match it.
  FOption = oRewardRisk;

  connect(FCurveSelect, &QComboBox::currentIndexChanged, this,
          [this](int i) { OnCurveSelectChange(i); });
  // Only the first button is connected. toggled fires on both checking and unchecking, so a click
  // on either button reaches OnOptionChange.
  connect(FRBRiskReward, &QRadioButton::toggled, this, [this] { OnOptionChange(); });
  hide();
  FInitializing = false;
}

TMarketTiming::~TMarketTiming() {
  // The workers write the list this object owns: stop them before anything goes.
  Abort();
}

void TMarketTiming::LayoutHeader(int ALeft) {
  // The header is at least 22 px high and tall enough for both the combo and the radio buttons.
  FHeaderHeight = std::max({22, FCurveSelect->sizeHint().height(), FRBMAR->sizeHint().height()});
  int x = ALeft;
  for (QWidget* w :
       std::initializer_list<QWidget*>{FCurveLabel, FCurveSelect, FRBRiskReward, FRBMAR}) {
    // Only the combo is stretched to the full header height; the others are centred. With a header
    // of 24 and a label 16 high, the label's y is (24 - 16) / 2 = 4.
    const int h = w == FCurveSelect ? FHeaderHeight : w->sizeHint().height();
    w->setGeometry(x, (FHeaderHeight - h) / 2, w->sizeHint().width(), h);
    // The gap is 4 px after the label and 12 px after the others. With ALeft 70 and a label 40
    // wide, the combo starts at 114.
    x += w->width() + (w == FCurveLabel ? 4 : 12);
  }
  // The max keeps the chart height at zero rather than negative when the widget is shorter than
  // the header.
  FView->setGeometry(0, FHeaderHeight, width(), std::max(0, height() - FHeaderHeight));
}

void TMarketTiming::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  FView->setGeometry(0, FHeaderHeight, width(), std::max(0, height() - FHeaderHeight));
}

void TMarketTiming::InitializeSeries() {
  const char* titles[] = {"Reward", "Risk", "MAR"};
  const std::uint32_t colours[] = {0xFF20A806, 0xFFBF2817, 0xFF0008B2};
  for (int i = 0; i < 3; ++i) {
    FSets[static_cast<std::size_t>(i)] = new QBarSet(titles[i]);
    FSets[static_cast<std::size_t>(i)]->setColor(Argb(colours[i]));
    FSets[static_cast<std::size_t>(i)]->setBorderColor(Argb(colours[i]));
  }
  // Reward and risk side by side; MAR on its own, narrower.
  FRiskRewardSeries = new QBarSeries;
  // Append order is bar order within each category: reward on the left, risk on the right.
  FRiskRewardSeries->append(FSets[hprReward]);
  FRiskRewardSeries->append(FSets[hprRisk]);
  FMARSeries = new QBarSeries;
  FMARSeries->append(FSets[hprMAR]);
  FMARSeries->setBarWidth(0.4);
  FChart->addSeries(FRiskRewardSeries);
  FChart->addSeries(FMARSeries);
  FHPAxis = new QBarCategoryAxis;
  FHPAxis->setTitleText("holding period [weeks]");
  FValueAxis = new QValueAxis;
  FValueAxis->setTitleText("Reward, Risk");
  FChart->addAxis(FHPAxis, Qt::AlignBottom);
  FChart->addAxis(FValueAxis, Qt::AlignLeft);
  // Both series share the category and value axes, so switching the option only toggles
  // visibility.
  for (QBarSeries* s : {FRiskRewardSeries, FMARSeries}) {
    s->attachAxis(FHPAxis);
    s->attachAxis(FValueAxis);
  }
  // The initial option is reward/risk, so the MAR series starts hidden along with its legend
  // marker.
  FMARSeries->setVisible(false);
  HideFromLegend(FChart, FMARSeries);
}

// The buttons' state: right while their toggles are still being delivered.
bool TMarketTiming::ActiveOption() const { return FRBMAR->isChecked(); }

// Only index 1 answers true; index 0 and an empty list (-1) both give false.
bool TMarketTiming::ActiveCurveIndex() const { return FCurveSelect->currentIndex() == 1; }

void TMarketTiming::SetActiveCurveIndex(bool ASecond) {
  // Restoring the option starts nothing: Initialize does after the back test.
  const QSignalBlocker block(FCurveSelect);
  // While the blocker lives, currentIndexChanged is suppressed, so OnCurveSelectChange, and with
  // it SelectCurve, does not run. SetSelectedCurve only records the choice.
  FCurveSelect->setCurrentIndex(ASecond ? 1 : 0);
  SetSelectedCurve(kMarketTimingCurves[ASecond ? 1 : 0]);
}

void TMarketTiming::SetActiveOption(bool AMAR) {
  (AMAR ? FRBMAR : FRBRiskReward)->setChecked(true);
  OnOptionChange();
}

void TMarketTiming::OnCurveSelectChange(int AIndex) {
  // Indices outside 0..1, such as -1 for an emptied list, are ignored, since kMarketTimingCurves
  // is only read at 0 and 1.
  if (FInitializing || AIndex < 0 || AIndex > 1) return;
  SelectCurve(kMarketTimingCurves[AIndex]);
}

void TMarketTiming::OnOptionChange() {
  const TMarketTimingOption option = FRBRiskReward->isChecked() ? oRewardRisk : oMAR;
  // An unchanged option has nothing to redraw. This happens for the toggle of the button being
  // unchecked.
  if (option == FOption) return;
  FOption = option;
  Redraw();
}

void TMarketTiming::Clear() {
  // The categories are cleared together with the values, so the axis count stays equal to the
  // number of bars.
  for (QBarSet* s : FSets) s->remove(0, s->count());
  FHPAxis->clear();
}

void TMarketTiming::ResultsArrived() {
  Clear();
  QStringList hps;
  // Only computed items are taken. Each adds one category and one value to every set, so labels
  // and bars stay aligned by position. With holding periods 1, 2, 3 and 4 where 3 is not computed,
  // the categories are "1", "2" and "4".
  for (const TMarketTimingItem& it : TimingList()) {
    if (!it.Computed) continue;
    hps << QString::number(it.HP);
    const double v[3] = {it.RiskReward.Reward(), it.RiskReward.Risk(), it.RiskReward.MAR()};
    for (int k = 0; k < 3; ++k) FSets[static_cast<std::size_t>(k)]->append(v[k]);
  }
  FHPAxis->append(hps);
  Redraw();
  // The callback is optional. When set, it receives the table built from this timing's current
  // state.
  if (FOnTableChange) FOnTableChange(MarketTimingTableText(*this));
}

void TMarketTiming::ResultsCleared() {
  if (FOnTableChange) FOnTableChange(MarketTimingTableText(*this));
}

void TMarketTiming::Show() {
  // FShown lets Redraw make the widget visible. Without it, Redraw updates while the panel stays
  // hidden.
  FShown = true;
  Redraw();
}

void TMarketTiming::Redraw() {
  const bool mar = FOption == oMAR;
  FValueAxis->setTitleText(mar ? "MAR" : "Reward, Risk");
  FRiskRewardSeries->setVisible(!mar);
  FMARSeries->setVisible(mar);
  // The axis spans the series shown.
  double lo = 0, hi = 0;
  // Reward/risk scans sets 0 and 1, MAR scans set 2. lo and hi start at 0, so the axis always
  // includes zero: values 2 and 7 give 0..7, and values -3 and 5 give -3..5.
  for (int k = mar ? 2 : 0; k < (mar ? 3 : 2); ++k) {
    QBarSet* s = FSets[static_cast<std::size_t>(k)];
    for (int i = 0; i < s->count(); ++i) {
      lo = std::min(lo, s->at(i));
      hi = std::max(hi, s->at(i));
    }
  }
  // Empty or all-zero sets leave lo == hi == 0. The range becomes 0..1 so the axis keeps a nonzero
  // span.
  if (hi <= lo) hi = lo + 1;
  FValueAxis->setRange(lo, hi);
  FValueAxis->applyNiceNumbers();
  // Up to 52 holding periods: a small font keeps every label readable.
  QFont f = FHPAxis->labelsFont();
  // Above 20 categories, such as 52 weekly periods, the labels shrink to 6 pt.
  f.setPointSize(FHPAxis->count() > 20 ? 6 : 8);
  FHPAxis->setLabelsFont(f);
  for (QLegendMarker* m : FChart->legend()->markers(FRiskRewardSeries)) m->setVisible(!mar);
  for (QLegendMarker* m : FChart->legend()->markers(FMARSeries)) m->setVisible(mar);
  // Hide clears FShown, so a redraw after Hide does not bring the panel back.
  if (FShown) show();
}

// ------------------------------------------------------------ table

TMarketTimingTable::TMarketTimingTable(QWidget* AParent) : QWidget(AParent) {
  // Row 0 holds the heads and rows 1..3 the values. Column 0 holds the row names and columns 1..4
  // the figures.
  FGrid = new QTableWidget(4, 5, this);
  FGrid->horizontalHeader()->hide();
  FGrid->verticalHeader()->hide();
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setItem(0, 0, new QTableWidgetItem("curve name"));
  for (int c = 0; c < 4; ++c)
    FGrid->setItem(0, c + 1, new QTableWidgetItem(kMarketTimingColumns[c]));
  for (int r = 0; r < 3; ++r) FGrid->setItem(r + 1, 0, new QTableWidgetItem(kMarketTimingRows[r]));
  for (int r = 0; r < 4; ++r) FGrid->setRowHeight(r, 20);
  FGrid->setColumnWidth(0, 140);
  for (int c = 1; c < 5; ++c) FGrid->setColumnWidth(c, 85);
  // The width is 140 + 4 × 85 = 480 px of cells plus 4 px, and the height 4 × 20 + 4 = 84 px. The
  // headers are hidden, so nothing else takes space.
  FGrid->setFixedSize(140 + 4 * 85 + 4, 4 * 20 + 4);
  FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* lay = new QGridLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* head = new QLabel("Market timing", this);
  QFont f = head->font();
  f.setBold(true);
  head->setFont(f);
  lay->addWidget(head, 0, 0);
  lay->addWidget(FGrid, 1, 0);
  // The minimum height leaves 30 px beyond the rows for the bold heading.
  setMinimumSize(140 + 4 * 85 + 4, 4 * 20 + 30);
  // Filling with default texts puts items in every value cell before the first result. Fill itself
  // relies on the item at (0, 0) made above.
  Fill(TMarketTimingTableText());
}

void TMarketTimingTable::Fill(const TMarketTimingTableText& AText) {
  FGrid->item(0, 0)->setText(QString::fromStdString(AText.Title));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(
          AText.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      FGrid->setItem(r + 1, c + 1, item);
    }
}

// ------------------------------------------------------------ worst run panel

TWorstRunPanel::TWorstRunPanel(QWidget* AParent, const TGPWorstRun& AParam,
                               bool AOptWeightingSelected, TOptimizeCriterion ACriterion,
                               TCurve ASavedCurve)
    : QWidget(AParent), FParam(AParam), FCriterion(ACriterion) {
  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);
  auto bold = [this](const QString& AText) {
    auto* l = new QLabel(AText, this);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
  };
  // Left: the curve list, opening upwards below its head.
  grid->addWidget(bold("Return curve"), 0, 0);
  cbCurveSelect = new QComboBox(this);
  cbCurveSelect->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbCurveSelect->setMaxVisibleItems(13);
  // Each item carries its curve as data, so the change handler reads the curve rather than relying
  // on list position.
  const std::vector<TCurve> curves = WorstRunCurves(AOptWeightingSelected);
  FSelectedCurve = WorstRunSelection(ASavedCurve, AOptWeightingSelected);
  for (TCurve c : curves) {
    cbCurveSelect->addItem(QString::fromUtf8(CurveLongName(c)), static_cast<int>(c));
    if (c == FSelectedCurve) cbCurveSelect->setCurrentIndex(cbCurveSelect->count() - 1);
  }
  // The signal is connected only after the list is filled and the saved curve selected, so
  // construction raises no curve change.
  grid->addWidget(cbCurveSelect, 1, 0, Qt::AlignTop);

  grid->addWidget(bold("Timing"), 0, 1);
  const char* heads[] = {"Date", "Reward/risk", "Reward", "Risk"};
  for (int c = 0; c < 4; ++c) {
    QLabel* l = bold(heads[c]);
    l->setFixedWidth(85);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The heads go in columns 3..6. Column 1 holds the row names, column 2 the colour markers, and
    // the stretch on column 7 keeps everything packed to the left.
    grid->addWidget(l, 0, c + 3);
  }
  const char* rows[] = {"Default", "Worst run", "Best run"};
  // These are the same colours as the run series of the volatility chart, so each row matches its
  // line.
  const std::uint32_t colours[] = {0xFF000000, 0xFFFF0000, 0xFF008000};
  for (int r = 0; r < 3; ++r) {
    grid->addWidget(new QLabel(rows[r], this), r + 1, 1);
    QPixmap marker(10, 10);
    marker.fill(Argb(colours[r]));
    auto* m = new QLabel(this);
    m->setPixmap(marker);
    m->setFixedSize(10, 10);
    grid->addWidget(m, r + 1, 2);
    for (int c = 0; c < 4; ++c) {
      auto* cell = new QLabel(this);
      // Plain text keeps the cell texts from being read as rich text.
      cell->setTextFormat(Qt::PlainText);
      cell->setFixedWidth(85);
      cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      FCells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = cell;
      grid->addWidget(cell, r + 1, c + 3);
    }
  }
  grid->setColumnStretch(7, 1);
  connect(cbCurveSelect, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i < 0) return;
    FSelectedCurve = static_cast<TCurve>(cbCurveSelect->itemData(i).toInt());
    if (FOnCurveChange) FOnCurveChange(FSelectedCurve);
  });
}

void TWorstRunPanel::Clear() {
  for (auto& row : FCells)
    for (QLabel* l : row) l->clear();
}

void TWorstRunPanel::Update(const TWorstrunData& AData, const TSnP500& ACalendar) {
  FData = AData;
  const auto rows = WorstRunRows(AData, ACalendar);
  for (std::size_t r = 0; r < 3; ++r) {
    // The second column shows the rows' MAR field under the "Reward/risk" head.
    const std::string texts[4] = {rows[r].Date, rows[r].MAR, rows[r].Reward, rows[r].Risk};
    for (std::size_t c = 0; c < 4; ++c) FCells[r][c]->setText(QString::fromStdString(texts[c]));
  }
}

void TWorstRunPanel::ShowInvalid() {
  // The data is reset, so Data no longer reports the previous run after a failure.
  FData = TWorstrunData{};
  for (auto& row : FCells)
    for (QLabel* l : row) l->setText("-");
}

QString TWorstRunPanel::Cell(int ARow, int ACol) const {
  return FCells[static_cast<std::size_t>(ARow)][static_cast<std::size_t>(ACol)]->text();
}

// ------------------------------------------------------------ run series

TVolatilityChartSeries::TVolatilityChartSeries() {
  // The series are created without a parent and belong to this object until a chart takes them
  // through addSeries.
  const char* titles[] = {"Default", "Worst", "Best"};
  const std::uint32_t colours[] = {0xFF000000, 0xFFFF0000, 0xFF008000};
  for (int i = 0; i < 3; ++i) {
    auto* s = new QLineSeries;
    s->setName(titles[i]);
    s->setColor(Argb(colours[i]));
    FWorstRun[static_cast<std::size_t>(i)] = s;
  }
  FVolatility = new QLineSeries;
  FVolatility->setName("Volatility");
}

TVolatilityChartSeries::~TVolatilityChartSeries() {
  // Hide removes the series from the chart, which gives their ownership back, so the deletes below
  // cannot free them twice. A QPointer already nulled by the chart makes delete a no-op.
  Hide();
  for (auto& s : FWorstRun) delete s.data();
  delete FVolatility.data();
  // The date axis is not deleted here because it was added to the chart, which owns it.
  delete FLinearAxis.data();
  delete FLogAxis.data();
}

void TVolatilityChartSeries::SetChart(QChart* AChart) {
  // The series are detached from the previous chart before the new one is stored.
  Hide();
  FChart = AChart;
  if (!FChart) return;
  // Every chart gets fresh axes. Only the date axis is added now; a value axis is added in Show or
  // ShowVolatility.
  FDateAxis = new QDateTimeAxis;
  FDateAxis->setFormat("MMM yyyy");
  FLinearAxis = new QValueAxis;
  FLogAxis = new QLogValueAxis;
  FLogAxis->setBase(10);
  FLogAxis->setLabelFormat("%g");
  FChart->addAxis(FDateAxis, Qt::AlignBottom);
  FChart->legend()->setVisible(false);
}

void TVolatilityChartSeries::Fill(QLineSeries* ASeries, const TPointSeries& APoints) const {
  QList<QPointF> pts;
  pts.reserve(APoints.Count());
  for (const TSeriesPoint& p : APoints.Points()) {
    // A logarithmic axis has no place for values <= 0.
    if (FLogmode && !(p.Y > 0)) continue;
    pts.append(QPointF(static_cast<qreal>(DayToChartTime(p.X)), p.Y));
  }
  ASeries->replace(pts);
}

void TVolatilityChartSeries::SetRuns(const TPointSeries& ADefault, const QString& ADefaultTitle,
                                     const TPointSeries& AWorst, const TPointSeries& ABest) {
  // The points are kept so Show can refill the series when the axis mode changes.
  FRunPoints = {ADefault, AWorst, ABest};
  FWorstRun[rrDefault]->setName("timing " + ADefaultTitle);
  // Fill uses the current FLogmode, so in log mode the runs' non-positive values are dropped.
  for (std::size_t i = 0; i < 3; ++i) Fill(FWorstRun[i].data(), FRunPoints[i]);
}

void TVolatilityChartSeries::SetVolatility(const TPointSeries& AVolatility) {
  const bool log = FLogmode;
  // FLogmode is cleared for this Fill so volatility values at or below zero are kept. The
  // volatility series is always drawn on the linear axis.
  FLogmode = false;
  Fill(FVolatility.data(), AVolatility);
  FLogmode = log;
}

void TVolatilityChartSeries::SetChartTitle() {
  if (!FChart) return;
  FChart->setTitle(FShowVolatility ? FVolatility->name() : FWorstRun[rrDefault]->name());
}

void TVolatilityChartSeries::Hide() {
  if (!FChart) return;
  // series() returns a list by value, so removing series while iterating is allowed. Series of the
  // chart that are not this object's stay.
  for (QAbstractSeries* s : FChart->series()) {
    const bool run = s == FWorstRun[0] || s == FWorstRun[1] || s == FWorstRun[2];
    if (s == FVolatility || run) {
      // Each series is detached from its axes before removal.
      for (QAbstractAxis* a : s->attachedAxes()) s->detachAxis(a);
      FChart->removeSeries(s);
    }
  }
  for (QAbstractAxis* a : {static_cast<QAbstractAxis*>(FLinearAxis.data()),
                           static_cast<QAbstractAxis*>(FLogAxis.data())})
    if (a && FChart->axes().contains(a)) FChart->removeAxis(a);
}

void TVolatilityChartSeries::Attach(QLineSeries* ASeries, bool ALog) {
  // The chart's theme recolours what is added: the run colours again after.
  const QColor colour = ASeries->color();
  FChart->addSeries(ASeries);
  ASeries->setColor(colour);
  ASeries->attachAxis(FDateAxis);
  ASeries->attachAxis(ALog ? static_cast<QAbstractAxis*>(FLogAxis.data()) : FLinearAxis.data());
}

void TVolatilityChartSeries::Show(bool ALogMode) {
  // The mode is recorded before the chart check, so LogMode and ShowsVolatility answer even
  // without a chart.
  FLogmode = ALogMode;
  FShowVolatility = false;
  if (!FChart) return;
  SetChartTitle();
  Hide();
  // Hide has just removed both value axes, so only the axis of the chosen mode is on the chart.
  FChart->addAxis(ALogMode ? static_cast<QAbstractAxis*>(FLogAxis.data()) : FLinearAxis.data(),
                  Qt::AlignLeft);
  double lo = 0, hi = 0, first = 0, last = 0;
  bool any = false;
  for (std::size_t i = 0; i < 3; ++i) {
    // The series are refilled from FRunPoints. Switching to log drops non-positive points, and
    // switching back to linear restores them.
    Fill(FWorstRun[i].data(), FRunPoints[i]);
    Attach(FWorstRun[i].data(), ALogMode);
    for (const QPointF& p : FWorstRun[i]->points()) {
      // The first point seeds all four bounds; any stays false when all three runs are empty, and
      // then no range is set.
      if (!any) {
        lo = hi = p.y();
        first = last = p.x();
        any = true;
      }
      lo = std::min(lo, p.y());
      hi = std::max(hi, p.y());
      first = std::min(first, p.x());
      last = std::max(last, p.x());
    }
  }
  if (any) {
    FDateAxis->setRange(
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(first), QTimeZone::utc()),
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last), QTimeZone::utc()));
    if (ALogMode)
      FLogAxis->setRange(lo * 0.95, hi * 1.05);
    else
      FLinearAxis->setRange(lo - (hi - lo) * 0.05, hi + (hi - lo) * 0.05 + 1e-9);
    if (!ALogMode) FLinearAxis->applyNiceNumbers();
  }
}

void TVolatilityChartSeries::ShowVolatility() {
  FShowVolatility = true;
  // The volatility curve is always drawn on the linear axis.
  FLogmode = false;
  if (!FChart) return;
  SetChartTitle();
  Hide();
  FChart->addAxis(FLinearAxis.data(), Qt::AlignLeft);
  Attach(FVolatility.data(), false);
  const auto pts = FVolatility->points();
  if (!pts.isEmpty()) {
    double lo = pts.front().y(), hi = lo;
    for (const QPointF& p : pts) {
      lo = std::min(lo, p.y());
      hi = std::max(hi, p.y());
    }
    // The date range comes from the first and last points, so it relies on the points being in
    // ascending day order.
    FDateAxis->setRange(
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(pts.front().x()), QTimeZone::utc()),
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(pts.back().x()), QTimeZone::utc()));
    // The 1e-9 keeps the range nonzero when the volatility is flat.
    FLinearAxis->setRange(lo, hi + 1e-9);
  }
}

}  // namespace orv
