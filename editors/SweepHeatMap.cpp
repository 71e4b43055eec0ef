/*
 * Draws sweep results as a colour-graded table with a bold title and an axis caption above it.
 * SetAxes sets the size and the headings. SetCells fills the cells, colouring each finite value
 * from red through yellow to green between the lowest and highest finite value and bolding the
 * highest. A double-click on a cell is passed to OnActivate with its row and column.
 */
#include "editors/SweepHeatMap.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace orv {

QColor HeatColour(double AValue, double ALow, double AHigh) {
  // t is the value's place between the extremes: with a low of 0 and a high of 2, the value 1.5
  // gives t = 0.75. When all values are equal, t is 0.5, the middle colour.
  double t = AHigh > ALow ? (AValue - ALow) / (AHigh - ALow) : 0.5;
  if (!std::isfinite(t)) t = 0.5;
  t = std::clamp(t, 0.0, 1.0);
  // Light tones, so that the black figures stay readable on every cell.
  const QColor red(0xF4, 0x8A, 0x80), yellow(0xFF, 0xEB, 0x84), green(0x7C, 0xCB, 0x85);
  const QColor& from = t < 0.5 ? red : yellow;
  const QColor& to = t < 0.5 ? yellow : green;
  // t below 0.5 blends red into yellow and t from 0.5 up blends yellow into green, each over the
  // whole of u from 0 to 1. Example: t = 0.75 gives u = 0.5, halfway from yellow to green.
  const double u = t < 0.5 ? t * 2 : (t - 0.5) * 2;
  auto mix = [u](int A, int B) { return static_cast<int>(std::lround(A + (B - A) * u)); };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                mix(from.blue(), to.blue()));
}

TSweepHeatMap::TSweepHeatMap(QWidget* AParent)
    : QWidget(AParent),
      FTitle(new QLabel(this)),
      FColumnTitle(new QLabel(this)),
      FTable(new QTableWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QLabel* label : {FTitle, FColumnTitle}) label->setTextFormat(Qt::PlainText);
  QFont bold = FTitle->font();
  bold.setBold(true);
  FTitle->setFont(bold);
  layout->addWidget(FTitle);
  layout->addWidget(FColumnTitle);
  FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTable->setSelectionMode(QAbstractItemView::SingleSelection);
  FTable->setSelectionBehavior(QAbstractItemView::SelectItems);
  FTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  FTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Room for "-100.0 %" in every column, so that columns do not jump with the figure.
  FTable->horizontalHeader()->setMinimumSectionSize(
      FTable->fontMetrics().horizontalAdvance("-100.0 %") + 16);
  FTable->setToolTip("Double-click a cell to load its variant into the editor");
  layout->addWidget(FTable, 1);
  connect(FTable, &QTableWidget::cellDoubleClicked, this, [this](int ARow, int AColumn) {
    if (OnActivate) OnActivate(ARow, AColumn);
  });
}

void TSweepHeatMap::SetTitle(const QString& ATitle) { FTitle->setText(ATitle); }

void TSweepHeatMap::SetAxes(const QString& ARowTitle, const QStringList& ARows,
                            const QString& AColumnTitle, const QStringList& AColumns) {
  // A single-axis map names only its rows; with two axes the caption names both, each with its
  // arrow.
  FColumnTitle->setText(AColumnTitle.isEmpty()
                            ? QString::fromUtf8("%1 ↓").arg(ARowTitle)
                            : QString::fromUtf8("%1 ↓   %2 →").arg(ARowTitle, AColumnTitle));
  // Clearing drops the previous cells and headings before the table is resized.
  FTable->clear();
  FTable->setRowCount(static_cast<int>(ARows.size()));
  FTable->setColumnCount(static_cast<int>(AColumns.size()));
  FTable->setVerticalHeaderLabels(ARows);
  FTable->setHorizontalHeaderLabels(AColumns);
}

void TSweepHeatMap::SetCells(const std::vector<std::vector<TCell>>& ACells) {
  // The extremes come from finite values only, so "n/a" and invalid cells do not stretch the
  // colour scale. If no finite value exists, none is coloured.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const auto& row : ACells)
    for (const TCell& cell : row)
      if (cell.Value && std::isfinite(*cell.Value)) {
        low = std::min(low, *cell.Value);
        high = std::max(high, *cell.Value);
      }
  // Rows and columns beyond the table's size are skipped, so cells for a different shape never
  // overflow it.
  for (int r = 0; r < FTable->rowCount() && r < static_cast<int>(ACells.size()); ++r) {
    const auto& row = ACells[static_cast<std::size_t>(r)];
    for (int c = 0; c < FTable->columnCount() && c < static_cast<int>(row.size()); ++c) {
      const TCell& cell = row[static_cast<std::size_t>(c)];
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      item->setForeground(QColor(Qt::black));
      if (cell.Value && std::isfinite(*cell.Value)) {
        item->setText(cell.Text);
        item->setBackground(HeatColour(*cell.Value, low, high));
        // Every cell equal to the highest value is bolded, so ties all stand out.
        if (*cell.Value == high) {
          // The best variant of the period stands out beyond its colour.
          QFont bold = item->font();
          bold.setBold(true);
          item->setFont(bold);
        }
      } else if (cell.Value) {
        // A figure the period cannot define (MAR without a drawdown).
        item->setText("n/a");
        item->setForeground(QColor(0x60, 0x60, 0x60));
      } else if (!cell.Problem.isEmpty()) {
        item->setText("invalid");
        item->setToolTip(cell.Problem);
        item->setBackground(QColor(0xD0, 0xD0, 0xD0));
        item->setForeground(QColor(0x60, 0x60, 0x60));
      }
      FTable->setItem(r, c, item);
    }
  }
}

}  // namespace orv
