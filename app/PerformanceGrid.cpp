/*
 * Lays out the statistics grid as one QLabel per cell of TStatisticsGrid, placed by each cell's
 * row, x and width, plus one check box per curve that has a column. Create runs CreateGrid before
 * CreateShowBoxes, since the boxes go into containers CreateGrid makes. After Create, any text
 * written to the grid reaches its label through OnChange, which reapplies the cell's width and
 * refits the font; WriteCompound is how the charts fill a curve's column. Toggling a box only
 * calls OnShowCurve.
 */
#include "app/PerformanceGrid.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include "core/ui/QtText.h"

namespace orv {

namespace {

// "&&" in the grid's texts shows one "&" in a label.
QString LabelText(const std::string& A) { return Q(A).replace("&&", "&"); }

// A cell keeps the grid's place and width: a text wider than its cell is
// set in a smaller font until it fits (no smaller than 6 points) instead of
// being cut at both ends.
void FitCellText(QLabel* ALabel, const QFont& ABase) {
  QFont f = ABase;
  // Fitting starts from the label's base font, so a text that got shorter grows back; if 6 points
  // is still too wide the full text goes into the tooltip, and an earlier tooltip is cleared once
  // the text fits.
  const int room = ALabel->contentsRect().width() - 2;
  while (f.pointSizeF() > 6.0 && QFontMetrics(f).horizontalAdvance(ALabel->text()) > room)
    f.setPointSizeF(f.pointSizeF() - 0.25);
  ALabel->setFont(f);
  ALabel->setToolTip(QFontMetrics(f).horizontalAdvance(ALabel->text()) > room ? ALabel->text()
                                                                              : QString());
}

}  // namespace

TPerformanceGrid::TPerformanceGrid(TLineSeriesList& ASeries) : FSeries(ASeries) {
  // The widget starts without a parent and is WorstRunRow rows plus 4 px high; the 7.5-point font
  // set here is inherited by every label and recorded as its base font.
  FrectStatistics = new QWidget;
  FrectStatistics->setObjectName("rectStatistics");
  FrectStatistics->setFixedSize(600,
                                TStatisticsGrid::WorstRunRow * TStatisticsGrid::LabelHeight + 4);
  // The grid's columns are 85 px wide: a compact font keeps the heads whole.
  QFont compact = FrectStatistics->font();
  compact.setPointSizeF(7.5);
  FrectStatistics->setFont(compact);
}

void TPerformanceGrid::Create(int AShownCurves) {
  CreateGrid();
  CreateShowBoxes(AShownCurves);
}

void TPerformanceGrid::CreateGrid() {
  FloStatisticsOW = new QWidget(FrectStatistics);
  FloStatisticsOW->setObjectName("loStatisticsOW");
  FloStatisticsCompound = new QWidget(FrectStatistics);
  FloStatisticsCompound->setObjectName("loStatisticsCompound");
  FloStatisticsMarketTiming = new QWidget(FrectStatistics);
  FloStatisticsMarketTiming->setObjectName("loStatisticsMarketTiming");
  // Each container covers the rows of its cells; labels sit relative to it.
  const int lh = TStatisticsGrid::LabelHeight;
  // Cells of the three containers are shown or hidden with them; a cell of any other area sits
  // directly on rectStatistics.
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
  // Tables 1 and 3 take the same rows 8 to 14 and overlap, table 3 starting hidden; the
  // optimal-weighting column is 85 px wide at x = 325 (70 + 85 × 3) and 24 rows tall.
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
    // Cells are placed in grid coordinates: a table-1 cell on row 9 lands at y = 9 × lh − 8 × lh =
    // lh inside its container.
    const QPoint origin = parent == FrectStatistics ? QPoint(0, 0) : parent->pos();
    l->setGeometry(c.X - origin.x(), c.Row * lh - origin.y(), c.Width, lh);
    l->setProperty("baseFont", f);
    // The plan's title runs across the row; every other text keeps to its cell.
    if (c.Id != 0) FitCellText(l, f);
    FLabels[c.Id] = l;
  }
  FloStatisticsMarketTiming->hide();  // shown with the market-timing chart
  FloStatisticsOW->hide();
  // The width is reset from the cell before fitting, so a changed cell width reaches the label;
  // cell 0 again keeps its font.
  FGrid.OnChange = [this](int AId) {
    const TStatCell* c = FGrid.Cell(AId);
    QLabel* l = FLabels[AId];
    l->setText(LabelText(c->Text));
    l->resize(c->Width, l->height());
    if (AId != 0) FitCellText(l, l->property("baseFont").value<QFont>());
  };
}

void TPerformanceGrid::CreateShowBoxes(int AShownCurves) {
  const int lh = TStatisticsGrid::LabelHeight;
  for (int i = 0; i < FSeries.Count(); ++i) {
    const TCurve curve = FSeries[i].Curve;
    int table = 0, column = 0, shift = 0;
    // A curve without a column takes the column of the curve before it, its box moved 16 px right
    // to sit beside that one; a curve with neither gets no box, and ShowBox answers null for it.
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
    // Centred in the 85 px column less half the 16 px box: column 2 gives 70 + 170 + 42 − 8 = 274,
    // or 290 when shifted. Boxes go on row 9 (table 1) or row 17.
    const int x = 70 + 85 * column + 85 / 2 - 8 + shift;
    box->setGeometry(x - origin.x(), (top + 2) * lh - origin.y(), 16, lh);
    // Bit n checks curve n, e.g. 5 (binary 101) checks curves 0 and 2; set before the connect
    // below, so it calls no OnShowCurve.
    box->setChecked((AShownCurves >> static_cast<int>(curve)) & 1);
    FSeries[i].Active = box->isChecked();
    // OnShowCurve is read at each toggle, so it may be set after Create; the connection ends with
    // the box.
    QObject::connect(box, &QCheckBox::toggled, box, [this, curve](bool AOn) {
      if (OnShowCurve) OnShowCurve(curve, AOn);
    });
    FShow[curve] = box;
  }
}

QLabel* TPerformanceGrid::CellLabel(int AId) const {
  auto f = FLabels.find(AId);
  return f == FLabels.end() ? nullptr : f->second;
}

QCheckBox* TPerformanceGrid::ShowBox(TCurve ACurve) const {
  auto f = FShow.find(ACurve);
  return f == FShow.end() ? nullptr : f->second;
}

void TPerformanceGrid::WriteCompound(const TCurveSeries& ASeries, int AHoldingPeriod) {
  TCurveStatistics st;
  // The statistics come from the curve's points and holding period; writing them into the curve's
  // column updates the labels through OnChange.
  TCustomPerformance::CalculateCompoundStatistics(st, ASeries.Points, AHoldingPeriod);
  FGrid.WriteCurveStatistics(ASeries.Curve, st, AHoldingPeriod, ASeries.Points.Count());
}

}  // namespace orv
