// The portfolio views on the performance tab: puts the portfolio area into
// its container, refreshes it after every back test and serves its buttons
// (the history window, the latest-portfolio export, the curve comparison).
#pragma once

#include <QObject>
#include <map>

#include "analysis/PortfolioHistory.h"
#include "analysis/PortfolioLatest.h"
#include "marketdata/DateSeries.h"

class QPushButton;

namespace orv {

class TPerformance;
class TScrollGrid;

class TPerformancePortfolio : public QObject {
  Q_OBJECT
 public:
  // Lives as long as APerformance (its child).
  explicit TPerformancePortfolio(TPerformance& APerformance);
  // Closes the comparison window, which reads this object's series.
  ~TPerformancePortfolio() override;

  void Refresh();
  void ShowHistory();
  void ExportLatest();
  void Compare();

  TScrollGrid* Area() const { return FArea; }
  QPushButton* CompareButton() const { return FCompare; }
  const TLatestPortfolio& Latest() const { return FLatest; }

 private:
  // The performance tab's curve as dated points (x is a day count there).
  const TDateSeries* DateSeries(int ACurve);

  TPerformance& FPerformance;
  TScrollGrid* FArea;
  QPushButton* FCompare;
  TLatestPortfolio FLatest;
  TPortfolioHistory FHistory;
  std::map<int, TDateSeries> FDateSeries;
};

}  // namespace orv
