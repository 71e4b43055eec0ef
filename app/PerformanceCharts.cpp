/*
 * Builds and fills the four charts of the Performance tab from the back test held by
 * TCustomPerformance. Create must run first: it puts one chart view into each area's layout, gives
 * every curve a hidden line series on the compounded (log axis) or constant-investment chart, and
 * sets up the volatility and stock-count series. The Draw methods then fetch a curve's points from
 * the back test, write its figures into the grid through TPerformanceGrid, and hand the points to
 * ShowSeries, which sets visibility from the grid's show box. FitAxes follows each drawing so the
 * axes cover only the visible series, and a resize filter keeps long titles within their chart.
 */
#include "app/PerformanceCharts.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QLogValueAxis>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "app/MainRules.h"
#include "app/PerformanceGrid.h"
#include "core/ui/QtText.h"
#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "marketdata/BenchMark.h"

namespace orv {

namespace {

// Parented to AParent, so the area deletes the view with itself; QChartView takes ownership of the
// chart it is given.
QChartView* NewChart(QWidget* AParent, const QString& AName) {
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignTop);
  auto* view = new QChartView(chart, AParent);
  view->setObjectName(AName);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(200);
  return view;
}

// Each call adds a new bottom axis to AChart; Create later narrows the two small charts to year
// labels.
QDateTimeAxis* DateAxis(QChart* AChart) {
  auto* x = new QDateTimeAxis;
  x->setFormat("MMM yyyy");
  x->setTickCount(6);
  AChart->addAxis(x, Qt::AlignBottom);
  return x;
}

// The x of each point is a trade date's day count, turned into milliseconds since the epoch for
// QDateTimeAxis; with APositiveOnly, zero, negative and NaN values are skipped, since !(Y > 0) is
// true for all three.
QList<QPointF> DatePoints(const TPointSeries& ASeries, bool APositiveOnly) {
  QList<QPointF> points;
  points.reserve(ASeries.Count());
  for (const TSeriesPoint& p : ASeries.Points()) {
    if (APositiveOnly && !(p.Y > 0)) continue;  // a log axis cannot show them
    points << QPointF(static_cast<double>(TradeDateMSecs(TTradeDate(static_cast<int>(p.X)))), p.Y);
  }
  return points;
}

// A chart's title in a font small enough for the chart's width (from the
// title font the chart started with, down to 6 points): a long title is not
// cut off at the right.
void FitChartTitle(QChartView* AView) {
  QChart* chart = AView->chart();
  // The first call stores the chart's starting title font on the view, so every later fit starts
  // from that size again and a widened chart gets its larger title back.
  QVariant base = AView->property("titleFont");
  if (!base.isValid()) {
    base = chart->titleFont();
    AView->setProperty("titleFont", base);
  }
  QFont f = base.value<QFont>();
  // The title's line: the view less the chart's margins and its frame.
  const int room = AView->width() - chart->margins().left() - chart->margins().right() - 20;
  // Shrinks in 0.25-point steps: a 10-point title that is too wide tries 9.75, 9.5 and so on,
  // stopping at the first size that fits or at 6 points even if still too wide.
  while (f.pointSizeF() > 6.0 && QFontMetrics(f).horizontalAdvance(chart->title()) > room)
    f.setPointSizeF(f.pointSizeF() - 0.25);
  chart->setTitleFont(f);
}

}  // namespace

TPerformanceCharts::TPerformanceCharts(TCustomPerformance& APerformance, TPerformanceGrid& AGrid,
                                       QWidget* ACompoundArea, QWidget* AConstantArea,
                                       QWidget* AVolatilityArea, QWidget* APickCountArea,
                                       QObject* AParent)
    : QObject(AParent),
      FPerformance(APerformance),
      FGrid(AGrid),
      FloChartCompound(ACompoundArea),
      FloChartConstant(AConstantArea),
      FloVolatility(AVolatilityArea),
      FloPickCount(APickCountArea) {}

void TPerformanceCharts::Create() {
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
  // Lets eventFilter refit each title when its view is resized.
  for (QChartView* view : FCharts) view->installEventFilter(this);
  // The small charts leave a row above their titles for their toggles.
  for (TChartTypes c : {ctPickCount, ctVolatility}) {
    QMargins m = FCharts[c]->chart()->margins();
    m.setTop(m.top() + 20);
    FCharts[c]->chart()->setMargins(m);
  }

  // Base 10 with 8 minor ticks marks the multiples 2 to 9 inside each decade; FitAxes later sets
  // the range and may switch the labels to exponents.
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
  // One line series per curve of the back test, on the compounded chart when IsCompoundCurve holds
  // and on the constant chart otherwise; each starts hidden until ShowSeries gives it points and
  // its box is checked.
  for (int i = 0; i < FPerformance.CurveSeries().Count(); ++i) {
    const TCurveSeries& c = FPerformance.CurveSeries()[i];
    auto* s = new QLineSeries;
    s->setName(Q(c.Title));
    QChart* chart = IsCompoundCurve(c.Curve) ? compound : constant;
    chart->addSeries(s);
    // After adding: the chart's theme colours a series as it is added.
    const bool dashed = c.Curve == tcConstMondayStockEW || c.Curve == tcConstMondayStockPW ||
                        c.Curve == tcConstMondayStockOW;
    s->setPen(
        QPen(QColor::fromRgba(c.Colour), dashed ? 1 : 1.5, dashed ? Qt::DashLine : Qt::SolidLine));
    s->attachAxis(IsCompoundCurve(c.Curve) ? static_cast<QAbstractAxis*>(cx) : kx);
    s->attachAxis(IsCompoundCurve(c.Curve) ? static_cast<QAbstractAxis*>(cy) : ky);
    s->setVisible(false);
    // Keyed by curve, so ChartSeries answers null for a curve that has no series here.
    FSeries[c.Curve] = s;
  }

  QChart* vol = FCharts[ctVolatility]->chart();
  QDateTimeAxis* vx = DateAxis(vol);
  auto* vy = new QValueAxis;
  vy->setLabelFormat("%.0f");
  vol->addAxis(vy, Qt::AlignLeft);
  // The volatility chart holds a single series, filled by DrawRandomCurve, and shows no legend.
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
  // Set again now that the series is on the chart, since adding it lets the chart's theme recolour
  // it, as with the curve series above.
  FSeriesPickCountMin->setColor(Qt::red);
  // The two small charts have room for years only.
  for (QDateTimeAxis* x : {px, vx}) {
    x->setFormat("yyyy");
    x->setTickCount(4);
  }
  // Charts 0 and 1 (compounded and constant) start with every legend marker hidden, as their
  // series are; UpdateSeriesVisibility shows a marker together with its series.
  for (int c = 0; c < 2; ++c)
    for (QLegendMarker* m : FCharts[c]->chart()->legend()->markers()) m->setVisible(false);
}

QLineSeries* TPerformanceCharts::ChartSeries(TCurve ACurve) const {
  auto f = FSeries.find(ACurve);
  return f == FSeries.end() ? nullptr : f->second;
}

// Only resizes of the four views refit a title; the event is never consumed, so the views still
// receive it.
bool TPerformanceCharts::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AEvent->type() == QEvent::Resize)
    for (QChartView* view : FCharts)
      if (AObject == view) FitChartTitle(view);
  return QObject::eventFilter(AObject, AEvent);
}

// Needs a tcCompSP500 entry in CurveSeries(). The curve takes its active state from its show box,
// cell 121 gets the benchmark caption with " (F)", and its compounded figures are written before
// the line is drawn and the compounded axes refitted.
void TPerformanceCharts::DrawBenchmark() {
  TCurveSeries& s = *FPerformance.CurveSeries().Series(tcCompSP500);
  FPerformance.GetBenchmarkSeries(s);
  s.Active = FGrid.ShowBox(tcCompSP500)->isChecked();
  FGrid.Grid().SetText(
      121, std::string(BenchMarkCaption(FPerformance.Plan().Backtest.Benchmark)) + " (F)");
  FGrid.WriteCompound(s, FPerformance.HoldingPeriod());
  ShowSeries(tcCompSP500);
  FitAxes(ctCompound);
}

void TPerformanceCharts::DrawPickCount() {
  TPointSeries actual, required;
  FPerformance.PortfolioHandler()->GetLineSeries(actual, required);
  // x is a Friday's day count, as in the curves.
  FSeriesPickCount->replace(DatePoints(actual, false));
  FSeriesPickCountMin->replace(DatePoints(required, false));
  FitAxes(ctPickCount);
}

void TPerformanceCharts::DrawSymbolCurve(const TSymbol& ASymbol) {
  TCurveSeries& s = *FPerformance.CurveSeries().Series(tcCompRandom500);
  // An unknown symbol (ID below 0) stops before GetSymbolSeries is asked; on either failure the
  // slot, its line and its figures keep the previous curve. Both column-3 curves share the
  // tcCompRandom500 slot.
  if (FPerformance.Quotes().GetSymbolID(ASymbol) < 0 || !FPerformance.GetSymbolSeries(s, ASymbol))
    return;  // column 3 unchanged
  ShowColumn3(s);
}

void TPerformanceCharts::DrawRandomCurve(int APicks) {
  TCurveSeries& s = *FPerformance.CurveSeries().Series(tcCompRandom500);
  TPointSeries vol;
  std::string title;
  // Fills the random-picks curve, the volatility points and the volatility chart's title for
  // APicks picks.
  FPerformance.GetRandomSeries(&vol, &title, s, APicks);
  FVolatilitySeries->replace(DatePoints(vol, false));
  FCharts[ctVolatility]->chart()->setTitle(Q(title));
  // Fitted here too, because the title changed while the view kept its size and the resize filter
  // does not fire.
  FitChartTitle(FCharts[ctVolatility]);
  FitAxes(ctVolatility);
  ShowColumn3(s);
}

void TPerformanceCharts::ShowColumn3(TCurveSeries& ASeries) {
  // Common tail of both column-3 curves: active state from the show box, cell 131 set to the
  // curve's title, figures written, then line and compounded axes.
  ASeries.Active = FGrid.ShowBox(tcCompRandom500)->isChecked();
  FGrid.Grid().SetText(131, ASeries.Title);
  FGrid.WriteCompound(ASeries, FPerformance.HoldingPeriod());
  ShowSeries(tcCompRandom500);
  FitAxes(ctCompound);
}

void TPerformanceCharts::ShowSeries(TCurve ACurve) {
  QLineSeries* q = ChartSeries(ACurve);
  const TCurveSeries* s = FPerformance.CurveSeries().Series(ACurve);
  if (!q || !s) return;
  q->setName(Q(s->Title));
  // Compounded curves drop non-positive points, which the log axis cannot place; constant curves
  // keep them all.
  q->replace(DatePoints(s->Points, IsCompoundCurve(ACurve)));
  UpdateSeriesVisibility(ACurve);
}

void TPerformanceCharts::UpdateSeriesVisibility(TCurve ACurve) {
  QLineSeries* q = ChartSeries(ACurve);
  const TCurveSeries* s = FPerformance.CurveSeries().Series(ACurve);
  if (!q || !s) return;
  // An active curve with no points stays hidden as well, so FitAxes never takes an empty series
  // into account.
  const bool shown = s->Active && q->count() > 0;
  q->setVisible(shown);
  // Hidden series keep no legend entry.
  for (QLegendMarker* m : q->chart()->legend()->markers(q)) m->setVisible(shown);
}

void TPerformanceCharts::FitAxes(TChartTypes AChart) {
  QChart* chart = FCharts[AChart]->chart();
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool any = false;
  // Bounding box over the points of visible series only; with none, both axes keep their previous
  // ranges. Every series on these charts is treated as a QLineSeries, and the first horizontal and
  // vertical axes are the ones set.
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
    // The log range widens to whole decades: minY 8,500 and maxY 230,000 give 1,000 to 1,000,000.
    // When both ends sit on one power of ten, e.g. 1,000 and 1,000, hi equals lo and the range
    // becomes 1,000 to 10,000 so it is never empty.
    const double lo = std::pow(10, std::floor(std::log10(minY)));
    const double hi = std::pow(10, std::ceil(std::log10(maxY)));
    log->setRange(lo, hi > lo ? hi : lo * 10);
    // Large growth reads better with exponents; the minor grid then hides.
    const bool exponent = maxY >= 1000;
    log->setLabelFormat(exponent ? "%.1e" : "%g");
    log->setMinorGridLineVisible(!exponent);
  } else {
    // Linear axes get 5% padding on each side, plus 1 when the data is flat: 20..120 gives
    // 15..125, a flat 50 gives 49..51. The bottom stops at 0 on the stock-count chart and whenever
    // no value is negative, so 2..102 starts at 0 rather than -3; -100..300 gives -120..320.
    const double pad = (maxY - minY) * 0.05 + (maxY == minY ? 1 : 0);
    y->setRange(AChart == ctPickCount || minY >= 0 ? std::max(0.0, minY - pad) : minY - pad,
                maxY + pad);
    // Round ticks (…, 50,000, 100,000, …) rather than the data's own bounds.
    static_cast<QValueAxis*>(y)->applyNiceNumbers();
  }
}

}  // namespace orv
