// The "Data collection" tab: the stored history period and the provider's
// dates, the catalogue summary with its symbol lists, the weekly count of
// stocks with data, the stored volatility of random picks and the tutorials.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "core/Provider.h"
#include "core/TradeDate.h"
#include "engine/Tutorials.h"
#include "store/Watchlist.h"

class QButtonGroup;
class QChartView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace orv {

class TPMDatabase;
class TQuotesManager;
class TSnP500;

class TDataCollectionTab : public QWidget {
  Q_OBJECT

 public:
  // AOnUpdateAvailable shows or hides the window's red label with its text;
  // AOnAskEndDate asks the provider's last date again.
  TDataCollectionTab(std::function<void(bool, const QString&)> AOnUpdateAvailable,
                     std::function<void()> AOnAskEndDate, QWidget* AParent = nullptr);

  // Opening the tab: dates, counters, charts; "Not active" checked. "Refresh"
  // loads AQuotes (the window's quotes manager; without it there is none).
  void Init(TPMDatabase& ADatabase, TSnP500& ASnP500, TQuotesManager* AQuotes = nullptr);
  // Leaving it: radios unchecked, list emptied, charts hidden and emptied.
  void Done();
  // The provider's last date or the index series changed.
  void OnSP500EndDateChange();
  // AClear: empty list, zero counters, blank dates; else read the update record.
  void RefreshYahooUpdateInfo(bool AClear);
  // Blanks "Available:" while a new request runs.
  void ClearAvailable();

  // For the window and its tests.
  QLineEdit* Field(const QString& AName) const;
  // "Data as of <day>" for a database collected as of a day; hidden otherwise.
  QLabel* AsOfLabel() const { return FAsOf; }
  QLabel* Counter(TWatchlistSummaryItem AItem) const { return FCounters[AItem]; }
  QRadioButton* Radio(TWatchlistSummaryItem AItem) const { return FRadios[AItem]; }
  QListWidget* SymbolList() const { return FSymbols; }
  QChartView* StocksChart() const { return FStocksChart; }
  QChartView* VolatilityChart() const { return FVolatilityChart; }
  // The note shown over the volatility chart while nothing is stored.
  QLabel* VolatilityEmpty() const { return FVolatilityEmpty; }
  // "Refresh" under the volatility chart, with the message and progress of its worker.
  QPushButton* RefreshButton() const { return FRefresh; }
  QLabel* VolatilityMessage() const { return FVolatilityMessage; }
  QProgressBar* VolatilityProgress() const { return FVolatilityProgress; }
  // The volatility worker runs (it goes on when the tab is left).
  bool Refreshing() const { return FRefreshing; }
  QGroupBox* HistoryGroup() const { return FHistoryGroup; }
  QGroupBox* TutorialsGroup() const { return FTutorialsGroup; }
  QCheckBox* TutorialBox(int ATutorial) const { return FTutorialBoxes[ATutorial]; }
  QPushButton* TutorialLoad() const { return FTutorialLoad; }
  QPushButton* TutorialRemove() const { return FTutorialRemove; }
  // "Update historical prices:" and "Edit company information:".
  QGroupBox* UpdateGroup() const { return FUpdateGroup; }
  QCheckBox* IncludeProfiles() const { return FIncludeProfiles; }
  QCheckBox* IncludeConstituents() const { return FIncludeConstituents; }
  QCheckBox* DownloadFromCSI() const { return FDownloadCSI; }
  QPushButton* UpdateButton() const { return FUpdateButton; }
  QPushButton* EditButton() const { return FEditButton; }
  // The provider's name in the update group's caption; the CSI download
  // box only for CSI, the note on how closes are taken only for price files.
  void ShowProvider(const QString& AName, TProvider AProvider);
  QLabel* PriceFilesNote() const { return FPriceFilesNote; }

  bool IsOpen() const { return FDatabase != nullptr; }

 signals:
  void UpdateClicked();
  void EditClicked();

 private:
  void ShowSummaryItem(TWatchlistSummaryItem AItem);
  bool LoadStocksChart();
  void LoadVolatilityChart();
  // "Refresh": computes and stores the volatility on a worker, then redraws.
  void RefreshVolatility();
  void OnVolatilityDone(bool AStored, const std::string& AError);
  void ClearCharts();
  void ShowTutorials(const TTutorialStates& AStates);

  std::function<void(bool, const QString&)> FOnUpdateAvailable;
  std::function<void()> FOnAskEndDate;
  TPMDatabase* FDatabase = nullptr;
  TSnP500* FSnP500 = nullptr;
  TQuotesManager* FQuotes = nullptr;
  TTradeDate FHistoryEnd;
  bool FRefreshing = false;

  QGroupBox* FHistoryGroup;
  QLineEdit* FStarts;
  QLineEdit* FEnds;
  QLineEdit* FAvailable;
  QLineEdit* FScheduled;
  QLabel* FAsOf;
  QLineEdit* FSymbolsUpdate;
  QLineEdit* FConstituentsUpdate;
  QPushButton* FAskAvailable;
  std::array<QRadioButton*, WatchlistSummaryItems> FRadios{};
  std::array<QLabel*, WatchlistSummaryItems> FCounters{};
  QButtonGroup* FRadioGroup;
  QListWidget* FSymbols;
  QChartView* FStocksChart;
  QChartView* FVolatilityChart;
  QLabel* FVolatilityEmpty;
  QWidget* FVolatilityRow;
  QLabel* FVolatilityMessage;
  QProgressBar* FVolatilityProgress;
  QPushButton* FRefresh;
  QGroupBox* FTutorialsGroup;
  QPushButton* FTutorialLoad;
  QPushButton* FTutorialRemove;
  std::array<QCheckBox*, TutorialCount> FTutorialBoxes{};
  std::unique_ptr<TTutorials> FTutorials;
  QGroupBox* FUpdateGroup;
  QCheckBox* FIncludeProfiles;
  QCheckBox* FIncludeConstituents;
  QCheckBox* FDownloadCSI;
  QLabel* FPriceFilesNote;
  QPushButton* FUpdateButton;
  QPushButton* FEditButton;
};

}  // namespace orv
