// TExportTrend: the "Export trend as text file" dialog - the trend of every
// stock of a watch list at every holding period, written by TExportThread.
#pragma once

#include <QDialog>
#include <functional>

#include "analysis/TrendExport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace orv {

class TPMDatabase;
class TQuotesManager;
class TSnP500;

class TExportTrend : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* WaitText = "Wait until process has finished!";

  // AFolder: where "<watch list>_Trend.txt" is written (created when missing).
  static void Execute(TPMDatabase& ADb, TQuotesManager& AQuotes, const TSnP500& AIndex,
                      const std::string& AFolder, QWidget* AParent = nullptr);

  TExportTrend(TPMDatabase& ADb, TQuotesManager& AQuotes, const TSnP500& AIndex,
               const std::string& AFolder, QWidget* AParent = nullptr);

  // Replaceable for tests: the warning and the quotes loader.
  std::function<void(const QString&)> Warn;
  std::function<bool()> LoadQuotes;

  void ExportClick();
  // Refused while the worker runs.
  void reject() override;
  bool Running() const { return FRunning; }
  QComboBox* Watchlist() const { return cbWatchlist; }
  QSpinBox* StartWeek() const { return nbStartweek; }
  QSpinBox* TrendWeeks() const { return nbTrendWeeks; }
  QSpinBox* HoldingPeriod() const { return nbHP; }
  QLineEdit* Date() const { return edDate; }
  QPushButton* ExportButton() const { return btnExport; }
  QLabel* SavedAs() const { return lbSavedAs; }
  QProgressBar* Progress() const { return ProgressBar1; }

 protected:
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void StartweekChange();
  void DoTerminate(TExportThread* AThread);

  TPMDatabase& FDb;
  TQuotesManager& FQuotes;
  const TSnP500& FIndex;
  std::string FFolder;
  TMemoryLookupList FWatchlist;
  bool FRunning = false;
  QComboBox* cbWatchlist;
  QCheckBox* cbInActive;
  QSpinBox* nbTrendWeeks;
  QSpinBox* nbStartweek;
  QLineEdit* edDate;
  QSpinBox* nbHP;
  QProgressBar* ProgressBar1;
  QPushButton* btnExport;
  QLabel* lbSavedAs;
};

}  // namespace orv
