/*
 * Shows a tool window that charts, over time, how a plan's selected curve differs from its
 * benchmark curve. A single instance lives in a QPointer, which becomes null when the window is
 * deleted. Open creates it on demand, fills it through Initialize, places it beside its owner on
 * first creation, and shows it. Curves are not stored here: Initialize keeps a TCurveSource, and
 * CurveChange asks it for the chosen curve and the benchmark. CurveChange then hands both to
 * CompareCurves and plots the differences. Closing the window only hides it.
 */
#include "analysis/ui/CompareCurves.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "analysis/CurveComparison.h"
#include "engine/Curves.h"

namespace orv {

namespace {

// A function-local static, so the pointer exists on first use. A QPointer, so Close and Qt's own
// deletion both leave it null.
QPointer<TCompareCurves>& Global() {
  static QPointer<TCompareCurves> window;
  return window;
}

// TTradeDate counts days from 18 December 1961. Using UTC midnight keeps the axis dates from
// shifting with the local time zone.
qint64 Msecs(TTradeDate ADate) {
  const QDate d = QDate(1961, 12, 18).addDays(ADate.Days);
  return QDateTime(d, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

}  // namespace

TCompareCurves* TCompareCurves::Instance() { return Global(); }

void TCompareCurves::Open(bool AForce, const TFGameplans& APlan, TCurveSource ASource,
                          QWidget* AParent) {
  // A plan whose holding period never ends has no window here, and any open one is removed.
  if (APlan.Risks.HoldingInfinite) {
    Close();
    return;
  }
  // A refresh follows an open window only: one the user closed stays closed.
  if (!AForce && (!Global() || Global()->isHidden())) return;
  // Noted before the assignment, so only a newly made window gets placed beside its owner. Later
  // opens keep the user's position.
  const bool created = !Global();
  if (created) Global() = new TCompareCurves(AParent);
  Global()->Initialize(APlan, std::move(ASource));
  if (created && AParent) {
    const QWidget* owner = AParent->window();
    const QScreen* screen = owner->screen();
    // Its frame is not known before it shows: the owner's frame stands in.
    const QSize frame = owner->frameGeometry().size() - owner->size();
    if (screen)
      Global()->move(BesidePosition(owner->frameGeometry(), Global()->size() + frame,
                                    screen->availableGeometry()));
  }
  Global()->show();
  Global()->raise();
}

// For example, an owner whose right edge is at 1000, a width of 646 and a screen whose right edge
// is at 1919 give 1000 + 8 + 646 = 1654 ≤ 1920, so x = 1009. The top is clamped so the whole
// height stays on screen.
QPoint TCompareCurves::BesidePosition(const QRect& AOwner, const QSize& ASize,
                                      const QRect& AScreen) {
  constexpr int gap = 8;
  // Below the owner's title bar and menus, where its top edge allows.
  const int top = std::clamp(AOwner.top() + 60, AScreen.top(),
                             std::max(AScreen.top(), AScreen.bottom() + 1 - ASize.height()));
  if (AOwner.right() + gap + ASize.width() <= AScreen.right() + 1)
    return {AOwner.right() + 1 + gap, top};
  if (AOwner.left() - gap - ASize.width() >= AScreen.left())
    return {AOwner.left() - gap - ASize.width(), top};
  // No room beside: the screen's lower right corner covers the owner's
  // charts least and leaves its menus free.
  return {std::max(AScreen.left(), AScreen.right() + 1 - ASize.width()),
          std::max(AScreen.top(), AScreen.bottom() + 1 - ASize.height())};
}

// Deleting through the QPointer also nulls it. With no window, this deletes a null pointer, which
// does nothing.
void TCompareCurves::Close() { delete Global().data(); }

// Qt::Tool makes a small floating window that stays with its parent. The third combo item is
// present from the start, and Initialize removes it when the plan has no optimal weighting.
TCompareCurves::TCompareCurves(QWidget* AParent) : QWidget(AParent, Qt::Tool) {
  setObjectName("CompareCurves");
  resize(646, 397);
  cbCurve = new QComboBox(this);
  cbCurve->setObjectName("cbCurve");
  cbCurve->addItem("Monday EquW const.", int(tcConstMondayCashEW));
  cbCurve->addItem("Monday PrW const.", int(tcConstMondayCashPW));
  cbCurve->addItem("Opt.W", int(tcConstMondayCashOW));
  edBenchmark = new QLineEdit(this);
  edBenchmark->setReadOnly(true);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Curve:", this));
  top->addWidget(cbCurve);
  top->addWidget(new QLabel("Benchmark:", this));
  top->addWidget(edBenchmark);
  top->addStretch();

  auto* chart = new QChart;
  chart->legend()->hide();
  auto* series = new QLineSeries;
  chart->addSeries(series);
  auto* x = new QDateTimeAxis;
  x->setFormat("MMM yyyy");
  auto* y = new QValueAxis;
  y->setTitleText("[$]");
  // Dollars with thousands separators: "%.0f" in the chart's locale.
  y->setLabelFormat("%.0f");
  chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  chart->setLocalizeNumbers(true);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
  FChart = new QChartView(chart, this);
  FChart->setRenderHint(QPainter::Antialiasing);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(FChart, 1);
  // The handler runs on user changes. Initialize blocks the signal and calls CurveChange once
  // itself.
  connect(cbCurve, &QComboBox::currentIndexChanged, this, [this] { CurveChange(); });
}

void TCompareCurves::Initialize(const TFGameplans& APlan, TCurveSource ASource) {
  FPlan = APlan;
  FSource = std::move(ASource);
  setWindowTitle(QString::fromStdString(APlan.Name));
  edBenchmark->setText(BenchMarkText[APlan.Backtest.Benchmark == tbSP500 ? 0 : 1]);
  const QSignalBlocker block(cbCurve);
  const bool optimal = APlan.Risks.Weighting.IsSelected;
  // Counts of 2 and 3 mean the "Opt.W" item is absent or present. Toggling it keeps the first two
  // indexes, so a chosen equal or price weighting survives.
  if (optimal && cbCurve->count() == 2) cbCurve->addItem("Opt.W", int(tcConstMondayCashOW));
  if (!optimal && cbCurve->count() == 3) cbCurve->removeItem(2);
  // Removing the third item while it is selected can leave an index that is out of range, so index
  // 0 is chosen instead.
  if (cbCurve->currentIndex() < 0 || cbCurve->currentIndex() >= cbCurve->count())
    cbCurve->setCurrentIndex(0);
  CurveChange();
}

void TCompareCurves::CurveChange() {
  auto* series = static_cast<QLineSeries*>(FChart->chart()->series().front());
  QList<QPointF> points;
  // The source may return null for a curve it lacks. Then no points are plotted and the axes keep
  // their last range.
  const TDateSeries* curve = FSource ? FSource(cbCurve->currentData().toInt()) : nullptr;
  const TDateSeries* bench = FSource ? FSource(tcConstCashVeVBenchmark) : nullptr;
  if (curve && bench)
    for (const TCurveDifference& d : CompareCurves(*curve, *bench))
      points.append(QPointF(static_cast<double>(Msecs(d.Date)), d.Difference));
  series->replace(points);
  if (points.isEmpty()) return;
  auto [minY, maxY] =
      std::minmax_element(points.begin(), points.end(),
                          [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
  auto* x = static_cast<QDateTimeAxis*>(FChart->chart()->axes(Qt::Horizontal).front());
  x->setRange(
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points.front().x()), QTimeZone::utc()),
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points.back().x()), QTimeZone::utc()));
  auto* y = static_cast<QValueAxis*>(FChart->chart()->axes(Qt::Vertical).front());
  // A flat difference gets a range of height 1, because an empty range would give the axis nothing
  // to scale.
  y->setRange(minY->y(), maxY->y() > minY->y() ? maxY->y() : minY->y() + 1);
  y->applyNiceNumbers();
}

// Returns exactly what the line series plots, read back from the chart.
QList<QPointF> TCompareCurves::Points() const {
  return static_cast<QLineSeries*>(FChart->chart()->series().front())->points();
}

void TCompareCurves::closeEvent(QCloseEvent* AEvent) {
  // Closing only hides, keeping the place the user gave it; the next
  // "Compare" shows it again.
  AEvent->ignore();
  // The QPointer stays set, so Open without force still skips the hidden window, and a forced Open
  // shows it at the same place.
  hide();
}

}  // namespace orv
