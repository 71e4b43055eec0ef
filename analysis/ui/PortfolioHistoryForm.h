// TfrmPortfolioHistory: the "Portfolio history" window - every rebalancing
// of the back test as a column, scrolled sideways, exportable as CSV.
#pragma once

#include <QDialog>
#include <functional>

#include "analysis/PortfolioHistory.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QTableWidget;

namespace orv {

class TfrmPortfolioHistory : public QDialog {
  Q_OBJECT
 public:
  static constexpr int ColumnWidth = 75;
  static constexpr const char* NoPortfolios = "No historical portfolios available!";

  // Without a history: the warning and false; otherwise the window, modal.
  static bool Execute(const TPortfolioHistory* AHistory, const std::string& ASeriesTitle,
                      const TSnP500& AIndex, QWidget* AParent = nullptr);

  TfrmPortfolioHistory(const TPortfolioHistory& AHistory, const std::string& ASeriesTitle,
                       const TSnP500& AIndex, QWidget* AParent = nullptr);

  // Replaceable for tests: the save dialog (empty: cancelled) and the warning.
  std::function<QString()> AskSavePath;
  std::function<void(const QString&)> Warn;

  void ExportClick();
  int VisibleColumns() const { return FVisibleColumnCount; }
  int FirstVisibleColumn() const { return FFirstVisibleColumn; }
  QTableWidget* Grid() const { return grHistory; }
  QScrollBar* Scroll() const { return ScrollHor; }
  QLabel* SavedAs() const { return lbSavedAs; }

 private:
  void Refresh();

  const TPortfolioHistory& FHistory;
  const TSnP500& FIndex;
  int FVisibleColumnCount = 0;
  int FFirstVisibleColumn = 0;
  QTableWidget* grHistory;
  QScrollBar* ScrollHor;
  QPushButton* btnExport;
  QLabel* lbSavedAs;
};

}  // namespace orv
