/*
 * Shows a TPortfolioHistory as a table whose columns are a window of FVisibleColumnCount
 * rebalancings, moved by a separate horizontal scroll bar. FFirstVisibleColumn is passed as the
 * offset to GetWeek and GetValue. The constructor sizes the window and columns, starts at the
 * rightmost window, and calls Refresh, which rewrites every header and cell. ExportClick writes
 * FHistory.CsvText to a path from AskSavePath. The history and the index are held by reference, so
 * both must outlive the dialog.
 */
#include "analysis/ui/PortfolioHistoryForm.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "analysis/PortfolioLatest.h"  // WriteTextFile
#include "marketdata/SnP500.h"

namespace orv {

namespace {

void ShowWarning(QWidget* AParent, const QString& AText) {
  QMessageBox box(QMessageBox::Warning, "Orvandel", AText, QMessageBox::Ok, AParent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

bool TfrmPortfolioHistory::Execute(const TPortfolioHistory* AHistory,
                                   const std::string& ASeriesTitle, const TSnP500& AIndex,
                                   QWidget* AParent) {
  // Without a history the caller gets a warning and false, and no window opens.
  if (!AHistory) {
    ShowWarning(AParent, NoPortfolios);
    return false;
  }
  TfrmPortfolioHistory form(*AHistory, ASeriesTitle, AIndex, AParent);
  form.exec();
  return true;
}

TfrmPortfolioHistory::TfrmPortfolioHistory(const TPortfolioHistory& AHistory,
                                           const std::string& ASeriesTitle, const TSnP500& AIndex,
                                           QWidget* AParent)
    : QDialog(AParent), FHistory(AHistory), FIndex(AIndex) {
  setObjectName("PortfolioHistory");
  setWindowTitle(QString::fromStdString(TPortfolioHistory::Caption(ASeriesTitle)));
  // Returns an empty string when the user cancels.
  AskSavePath = [this] {
    return QFileDialog::getSaveFileName(this, "Export as CSV", "Portfolio.csv", "Excel (*.csv)");
  };
  Warn = [this](const QString& AText) { ShowWarning(this, AText); };

  grHistory = new QTableWidget(this);
  grHistory->setObjectName("grHistory");
  grHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grHistory->verticalHeader()->hide();
  // This 21-unit row height is also used in the window height below.
  grHistory->verticalHeader()->setDefaultSectionSize(21);
  grHistory->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grHistory->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
  grHistory->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollHor = new QScrollBar(Qt::Horizontal, this);
  ScrollHor->setObjectName("ScrollHor");
  ScrollHor->setSingleStep(1);
  ScrollHor->setPageStep(10);
  btnExport = new QPushButton("Export as CSV", this);
  btnExport->setObjectName("btnExport");
  lbSavedAs = new QLabel(this);
  lbSavedAs->setObjectName("lbSavedAs");
  lbSavedAs->setTextFormat(Qt::PlainText);
  auto* status = new QHBoxLayout;
  status->addWidget(btnExport);
  status->addWidget(lbSavedAs, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grHistory, 1);
  layout->addWidget(ScrollHor);
  layout->addLayout(status);

  // Rows in use, at most as many as fit 790 units; as many columns as 75
  // units across 947 give, each wide enough for its date head ("28 Sep
  // 2014") in the header's font, the window widening to hold them.
  const int rowsThatFit = 790 / 21;
  const int rows = FHistory.RowCount();
  // (947 - 20) / 75 gives 12 visible columns; the floor of 1 guards a larger ColumnWidth.
  FVisibleColumnCount = std::max(1, (947 - 20) / ColumnWidth);
  int column = ColumnWidth;
  const QFontMetrics heads = grHistory->horizontalHeader()->fontMetrics();
  for (const char* month :
       {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
    column = std::max(column, heads.horizontalAdvance(QString("28 %1 2028").arg(month)) + 16);
  grHistory->horizontalHeader()->setDefaultSectionSize(column);
  // For example, a 90-unit column gives a width of max(947, 20 + 12 * 90) = 1100. For 10 rows the
  // height is 21 * 13 + 50 = 323; rows are capped at 790 / 21 = 37, and the height at 790.
  resize(std::max(947, 20 + FVisibleColumnCount * column),
         std::min(790, 21 * std::min(rowsThatFit, rows + 3) + 50));
  grHistory->setRowCount(rows);
  grHistory->setColumnCount(FVisibleColumnCount);
  // With 30 rebalancings and 12 visible columns the range is 0..18; with 12 or fewer it is 0..0.
  ScrollHor->setRange(0, std::max(0, FHistory.ColumnCount() - FVisibleColumnCount));
  // The newest rebalancings in view.
  ScrollHor->setValue(ScrollHor->maximum());
  FFirstVisibleColumn = ScrollHor->value();
  connect(ScrollHor, &QScrollBar::valueChanged, this, [this](int AValue) {
    if (AValue == FFirstVisibleColumn) return;
    FFirstVisibleColumn = AValue;
    Refresh();
  });
  connect(btnExport, &QPushButton::clicked, this, [this] { ExportClick(); });
  Refresh();
}

void TfrmPortfolioHistory::Refresh() {
  grHistory->clearSelection();
  for (int c = 0; c < FVisibleColumnCount; ++c) {
    int week = 0;
    std::string text;
    QString header;
    // A false GetWeek, or an invalid trading date for the week, leaves the header blank.
    if (FHistory.GetWeek(week, text, c, FFirstVisibleColumn)) {
      const TTradeDate d = FIndex.LastTradingDate(week);
      header = d.IsValid() ? QString::fromStdString(d.AsDateString()) : QString();
    }
    grHistory->setHorizontalHeaderItem(c, new QTableWidgetItem(header));
    // Every row of each column is replaced with a new item on each scroll.
    for (int r = 0; r < FHistory.RowCount(); ++r) {
      auto* item = new QTableWidgetItem(
          QString::fromStdString(FHistory.GetValue(c, r, FFirstVisibleColumn)));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grHistory->setItem(r, c, item);
    }
  }
}

void TfrmPortfolioHistory::ExportClick() {
  // Without portfolios the warning comes before any save dialog.
  if (!FHistory.HasPortfolios()) {
    Warn(NoPortfolios);
    return;
  }
  const QString path = AskSavePath();
  if (path.isEmpty()) return;
  // Errors from writing arrive as std::exception; the warning is shown and the saved-as label
  // keeps its old text.
  try {
    // The window title, made by Caption from the series title, is passed to CsvText.
    WriteTextFile(path.toStdString(), FHistory.CsvText(windowTitle().toStdString(), FIndex));
  } catch (const std::exception& e) {
    Warn(QString::fromStdString(e.what()));
    return;
  }
  lbSavedAs->setText("Saved as " + path);
}

}  // namespace orv
