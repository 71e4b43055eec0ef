/*
 * Draws the histogram that TCustomReturnDistribution computes as a QChart of vertical line spikes,
 * with a combo box of curves in the top-left corner whose picks go to the FOnSelectCurve callback.
 * ReturnDistributionCurves supplies the list entries, and BarSeries refreshes the drawing after
 * each recompute.
 */
#include "app/ReturnDistributionView.h"

#include <QAbstractItemModel>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLineSeries>
#include <QPen>
#include <QResizeEvent>
#include <QValueAxis>

namespace orv {

// Pairs each stock curve with the long name of the matching cash curve; the third entry exists
// only with optimal weighting.
std::vector<std::pair<TCurve, const char*>> ReturnDistributionCurves(bool AOptWeighting) {
  std::vector<std::pair<TCurve, const char*>> c = {
      {tcConstMondayStockEW, CurveLongName(tcConstMondayCashEW)},
      {tcConstMondayStockPW, CurveLongName(tcConstMondayCashPW)}};
  if (AOptWeighting) c.push_back({tcConstMondayStockOW, CurveLongName(tcConstMondayCashOW)});
  return c;
}

TReturnDistribution::TReturnDistribution(QWidget* ALayout, QWidget* AParent)
    : QWidget(ALayout ? ALayout->parentWidget() : AParent) {
  if (ALayout)
    setGeometry(ALayout->geometry());
  else
    resize(520, 300);
  FChart = new QChart;
  FChart->setTitle("return distribution");
  FChart->setTitleBrush(QBrush(Qt::black));
  FChart->setBackgroundRoundness(0);
  FChart->setBackgroundBrush(Qt::white);
  FChart->legend()->setVisible(false);
  FView = new QChartView(FChart, this);
  FView->setFrameShape(QFrame::NoFrame);
  FView->setRenderHint(QPainter::Antialiasing, false);
  FView->setGeometry(rect());
  FReturnAxis = new QValueAxis;
  FReturnAxis->setTitleText("[%/hp]");
  FReturnAxis->setLabelFormat("%g");
  FCountAxis = new QValueAxis;
  FCountAxis->setLabelFormat("%g");
  FChart->addAxis(FReturnAxis, Qt::AlignBottom);
  FChart->addAxis(FCountAxis, Qt::AlignLeft);
  // Thin bars of 2 px without outline: one vertical stroke per return.
  FBars = new QLineSeries;
  QPen pen(QColor::fromRgba(0xFF0070C0));
  pen.setWidth(2);
  pen.setCapStyle(Qt::FlatCap);
  FBars->setPen(pen);
  FChart->addSeries(FBars);
  FBars->attachAxis(FReturnAxis);
  FBars->attachAxis(FCountAxis);
  FcbCurve = new QComboBox(this);
  // As wide as its longest curve name; the title goes below it.
  FcbCurve->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  FcbCurve->setMinimumWidth(145);
  FcbCurve->setGeometry(2, 2, FcbCurve->sizeHint().width(), FcbCurve->sizeHint().height());
  // The top margin keeps the chart title below the combo box, which sits at y 2.
  FChart->setMargins(QMargins(4, FcbCurve->height() + 2, 4, 4));
  FcbCurve->raise();
  // Entries come after a back test: the box follows their width.
  connect(FcbCurve->model(), &QAbstractItemModel::rowsInserted, this,
          [this] { FcbCurve->resize(FcbCurve->sizeHint()); });
  connect(FcbCurve, &QComboBox::currentIndexChanged, this, [this](int i) {
    // An index of -1 arrives when the box is cleared and is not passed on.
    if (i >= 0 && FOnSelectCurve) FOnSelectCurve(i);
  });
  hide();
}

void TReturnDistribution::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  FView->setGeometry(rect());
}

bool TReturnDistribution::BarSeries() {
  // Bars stay hidden while recomputing and stay hidden if the base computation fails.
  FBars->setVisible(false);
  if (!TCustomReturnDistribution::BarSeries()) return false;
  const THistogram& h = Distribution();
  QList<QPointF> pts;
  // The count axis reaches at least 2 even when every bin is empty.
  int top = 1;
  for (std::size_t i = 0; i < h.Counts.size(); ++i) {
    const int n = h.Counts[i];
    if (n == 0) continue;
    const qreal x = h.First + static_cast<int>(i);
    // Each nonzero bin becomes a down-up-down triple on one line series, e.g. bin 3 with 5 returns
    // at First -2 gives (1,0),(1,5),(1,0).
    pts << QPointF(x, 0) << QPointF(x, n) << QPointF(x, 0);
    top = std::max(top, n);
  }
  FBars->replace(pts);
  if (!h.Empty()) {
    // One percent of padding on each side keeps the outermost spikes off the axis edges.
    FReturnAxis->setRange(h.First - 1, h.Last() + 1);
    FReturnAxis->applyNiceNumbers();
  }
  FCountAxis->setRange(0, top + 1);
  FCountAxis->applyNiceNumbers();
  FBars->setVisible(true);
  FChart->update();
  return true;
}

}  // namespace orv
