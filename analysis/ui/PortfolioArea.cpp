/*
 * Builds the portfolio panel: read-only rebalancing dates, a radio pair that picks share numbers
 * or ratios, a fixed-size four-column table, a separate vertical scroll bar, an objective label,
 * and buttons whose clicks are re-emitted as signals. Initialize keeps a pointer to a
 * TLatestPortfolio that it does not own, fills the texts, sizes the table and bar through
 * SetMetrics from TPortfolioGridMetrics, and then calls UpdateGrid. The table holds only
 * FVisibleRows rows, and its own scroll bars are off. Moving FScroll sets FFirstRow, and
 * UpdateGrid rewrites the visible rows from portfolio entry FFirstRow + r onward. FWarned limits
 * the Monday warning to once per Initialize.
 */
#include "analysis/ui/PortfolioArea.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

using M = TPortfolioGridMetrics;

// Creates a centred line edit, 110 units wide, whose object name lets it be found by name.
QLineEdit* DateBox(QWidget* AParent, const char* AName) {
  auto* e = new QLineEdit(AParent);
  e->setObjectName(AName);
  e->setAlignment(Qt::AlignCenter);
  e->setFixedWidth(110);
  return e;
}

}  // namespace

TScrollGrid::TScrollGrid(QWidget* AParent) : QWidget(AParent) {
  Warn = [this](const QString& AText) {
    // Plain text keeps the newlines of MondayWarning as line breaks.
    QMessageBox box(QMessageBox::Warning, "Orvandel", AText, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };
  edRebalanceCurrent = DateBox(this, "edRebalanceCurrent");
  edRebalanceCurrent->setReadOnly(true);
  edRebalanceNext = DateBox(this, "edRebalanceNext");
  edRebalanceNext->setReadOnly(true);
  rbNumber = new QRadioButton("Number of shares", this);
  rbNumber->setObjectName("rbNumber");
  rbNumber->setChecked(true);
  rbRatio = new QRadioButton("Ratio", this);
  rbRatio->setObjectName("rbRatio");
  // The group makes the radios exclusive. toggled fires on both buttons, but only the checked one
  // redraws, so UpdateGrid runs once per switch.
  auto* group = new QButtonGroup(this);
  group->addButton(rbNumber);
  group->addButton(rbRatio);

  // The table starts with no rows; SetMetrics sets the row count.
  FGrid = new QTableWidget(0, 4, this);
  FGrid->setObjectName("Grid");
  FGrid->setHorizontalHeaderLabels({"Symbol", "Equal", "Price", "Opt."});
  FGrid->verticalHeader()->hide();
  FGrid->verticalHeader()->setDefaultSectionSize(M::RowHeight);
  FGrid->horizontalHeader()->setFixedHeight(M::RowHeight + 2);
  FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FGrid->setColumnWidth(0, M::SymbolWidth);
  for (int c = 1; c < 4; ++c) FGrid->setColumnWidth(c, M::WeightingWidth);
  // The table never scrolls itself: FScroll scrolls by rewriting the rows in place.
  FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FGrid->setSelectionMode(QAbstractItemView::NoSelection);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setFocusPolicy(Qt::NoFocus);
  FScroll = new QScrollBar(Qt::Vertical, this);
  FScroll->setObjectName("Scroll");
  btnExportWeighting = new QPushButton("Weighting as CSV", this);
  btnExportWeighting->hide();
  lbObjective = new QLabel("Investment objective: ", this);
  lbObjective->setObjectName("lbObjective");
  lbObjective->setTextFormat(Qt::PlainText);
  btnHistory = new QPushButton("Historical Portfolios", this);
  btnHistory->setObjectName("btnHistory");
  btnExport = new QPushButton("Export as CSV", this);
  btnExport->setObjectName("btnExport");

  auto* dates = new QGridLayout;
  dates->addWidget(new QLabel("Current rebalancing:", this), 0, 0);
  dates->addWidget(edRebalanceCurrent, 0, 1);
  dates->addWidget(new QLabel("Next rebalancing:", this), 1, 0);
  dates->addWidget(edRebalanceNext, 1, 1);
  auto* radios = new QHBoxLayout;
  radios->addWidget(rbNumber);
  radios->addWidget(rbRatio);
  radios->addStretch();
  auto* grid = new QHBoxLayout;
  grid->setSpacing(1);  // the bar stands 1 unit right of the grid
  grid->addWidget(FGrid, 0, Qt::AlignTop);
  grid->addWidget(FScroll, 0, Qt::AlignTop);
  grid->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnHistory);
  buttons->addWidget(btnExport);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(dates);
  layout->addLayout(radios);
  layout->addLayout(grid);
  layout->addWidget(lbObjective);
  layout->addLayout(buttons);
  layout->addStretch();

  connect(FScroll, &QScrollBar::valueChanged, this, [this](int AValue) { OnScrollChange(AValue); });
  for (QRadioButton* b : {rbNumber, rbRatio})
    connect(b, &QRadioButton::toggled, this, [this](bool AChecked) {
      if (AChecked) UpdateGrid();
    });
  connect(btnHistory, &QPushButton::clicked, this, &TScrollGrid::HistoryClicked);
  connect(btnExport, &QPushButton::clicked, this, &TScrollGrid::ExportClicked);
  // Empty metrics until a portfolio arrives; the objective label stays hidden until Initialize
  // decides.
  SetMetrics(0, true);
  lbObjective->hide();
}

void TScrollGrid::SetMetrics(int ACount, bool ACustom) {
  const M m = M::Of(ACount, ACustom);
  FVisibleRows = m.VisibleRows;
  FFirstRow = 0;
  FGrid->setRowCount(m.VisibleRows);
  // Header and frame take the 25 units beside the rows.
  FGrid->setFixedSize(m.Width, m.Height);
  // The blocker stops setRange and setValue from emitting valueChanged while FFirstRow is reset,
  // so no redraw happens with the old row window.
  const QSignalBlocker block(FScroll);
  FScroll->setVisible(m.ScrollVisible);
  FScroll->setRange(0, m.ScrollMax);
  FScroll->setValue(0);
  FScroll->setSingleStep(1);
  FScroll->setPageStep(m.ScrollSmallChange);
  FScroll->setFixedHeight(m.Height);
}

void TScrollGrid::Initialize(const TLatestPortfolio* APortfolio) {
  FPortfolio = APortfolio;
  FWarned = false;
  // A null portfolio shrinks the grid to the empty metrics; the date and objective texts keep
  // their last values.
  if (!APortfolio) {
    SetMetrics(0, true);
    return;
  }
  lbObjective->setVisible(APortfolio->CustomSelected());
  lbObjective->setText(QString::fromStdString(APortfolio->ObjectiveText()));
  edRebalanceCurrent->setText(QString::fromStdString(APortfolio->CurrentText()));
  edRebalanceNext->setText(QString::fromStdString(APortfolio->NextText()));
  QPalette p = edRebalanceNext->palette();
  p.setColor(QPalette::Text,
             APortfolio->NextDue() ? QColor::fromRgba(0xFFFF0000) : QColor::fromRgba(0xFF000000));
  edRebalanceNext->setPalette(p);
  // Metrics come first so that FVisibleRows matches the new count before UpdateGrid reads it.
  SetMetrics(APortfolio->Count(), APortfolio->CustomSelected());
  UpdateGrid();
}

void TScrollGrid::UpdateGrid() {
  if (!FPortfolio) return;
  const bool numbers = rbNumber->isChecked();
  for (int r = 0; r < FVisibleRows; ++r) {
    // With FFirstRow 5 and 10 visible rows, table rows 0..9 show portfolio entries 5..14.
    const int k = FFirstRow + r;
    auto cell = [&](int AColumn, const std::string& AText) {
      // Each refresh creates new items; the table takes ownership of each one.
      auto* item = new QTableWidgetItem(QString::fromStdString(AText));
      if (AColumn > 0) item->setTextAlignment(Qt::AlignCenter);
      FGrid->setItem(r, AColumn, item);
    };
    cell(0, FPortfolio->Symbol(k));
    int c = 1;
    // Columns 1 to 3 follow the header order Equal, Price, Opt.
    for (TWeighting w : {twEqual, twPrice, twOptimized})
      cell(c++, numbers ? FPortfolio->Number(k, w) : FPortfolio->Ratio(k, w));
  }
  // Share numbers that rest on the Friday close alone: said once per back test.
  if (numbers && !FWarned && !FPortfolio->MondayAvailable() && FPortfolio->Count() > 0) {
    FWarned = true;
    // After the event: the grid is refreshed inside the back test's done handler.
    QTimer::singleShot(0, this, [this] { Warn(MondayWarning); });
  }
}

void TScrollGrid::OnScrollChange(int AValue) {
  // Skips a redraw when the bar reports the row already shown.
  if (AValue == FFirstRow) return;
  FFirstRow = AValue;
  UpdateGrid();
}

}  // namespace orv
