// TScrollGrid: the portfolio area of the performance tab - the rebalancing
// dates, the last portfolio's grid with one column per weighting (share
// numbers or ratios) scrolled by its own bar, and the objective line.
#pragma once

#include <QWidget>
#include <functional>

#include "analysis/PortfolioLatest.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTableWidget;

namespace orv {

class TScrollGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* MondayWarning =
      "No (all) monday data is available yet.\n\nWe use the portfolio size based on Friday "
      "closes.\n\n"
      "On Mondays, this size should be adjusted for possible splits and dividends on that day.\n\n"
      "When a Monday is the execution day of these corporate actions, the corporations announce "
      "these "
      "actions earlier, so that the brokers can timely program their databases for these "
      "actions.\n\n"
      "As we get these data from our data providers after closings, the trader is encouraged in "
      "case of a "
      "\"n for 1\" split to multiply the reported number of stocks by n.";

  explicit TScrollGrid(QWidget* AParent = nullptr);

  // Shows APortfolio (not owned; nullptr clears the grid and keeps the texts).
  void Initialize(const TLatestPortfolio* APortfolio);
  void UpdateGrid();

  // The warning shown once per back test when share numbers rest on the
  // Friday close alone; replaceable for tests.
  std::function<void(const QString&)> Warn;

  QTableWidget* Grid() const { return FGrid; }
  QScrollBar* Scroll() const { return FScroll; }
  QLineEdit* RebalanceCurrent() const { return edRebalanceCurrent; }
  QLineEdit* RebalanceNext() const { return edRebalanceNext; }
  QRadioButton* NumberButton() const { return rbNumber; }
  QRadioButton* RatioButton() const { return rbRatio; }
  QLabel* Objective() const { return lbObjective; }
  QPushButton* HistoryButton() const { return btnHistory; }
  QPushButton* ExportButton() const { return btnExport; }
  int FirstRow() const { return FFirstRow; }

 signals:
  void HistoryClicked();
  void ExportClicked();

 private:
  void SetMetrics(int ACount, bool ACustom);
  void OnScrollChange(int AValue);

  const TLatestPortfolio* FPortfolio = nullptr;
  int FFirstRow = 0;
  int FVisibleRows = 0;
  bool FWarned = false;
  QLineEdit* edRebalanceCurrent;
  QLineEdit* edRebalanceNext;
  QRadioButton* rbNumber;
  QRadioButton* rbRatio;
  QTableWidget* FGrid;
  QScrollBar* FScroll;
  QPushButton* btnExportWeighting;
  QLabel* lbObjective;
  QPushButton* btnHistory;
  QPushButton* btnExport;
};

}  // namespace orv
