// TMainForm: the program's main window. It owns the process-wide objects
// (database, quotes manager, index series, tab controllers), runs the start
// sequence on its first showing, routes menus and tab changes, and on close
// stops every worker before it frees anything a worker could still read.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTimer;
class QUrl;

namespace orv {

class TDataCollectionTab;
class TMainPage;
class TPerformance;
class TPerformanceTiming;
class TPMDatabase;
class TQuotesManager;
class TSnP500;
class TTabWatchlist;
class TTABGameplan;

// The busy indicator: an endless bar in the centre of the window.
class TPMStatus {
 public:
  explicit TPMStatus(QWidget* AParent);
  ~TPMStatus();
  void Start();
  void Stop();
  bool Busy() const;

 private:
  QWidget* FParent;
  QProgressBar* FBar;
};

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  enum TTab { tabMain = 0, tabData = 1, tabWatchlist = 2, tabGameplan = 3 };
  static constexpr int LogoMilliseconds = 5000;
  static constexpr int AfterCollectionMilliseconds = 100;

  // Opens ADatabasePath (the configured database when empty).
  explicit TMainForm(const std::string& ADatabasePath = {}, QWidget* AParent = nullptr);
  ~TMainForm() override;

  TPMDatabase& Database() { return *FDatabase; }
  TQuotesManager& QuotesManager() { return *FQuotes; }
  TSnP500& SnP500() { return *FSnP500; }
  QTabWidget* Tabs() const { return FTabs; }
  TDataCollectionTab* DataTab() const { return FDataTab; }
  TTabWatchlist* WatchlistTab() const { return FWatchlistTab; }
  TTABGameplan* GameplanTab() const { return FGameplanTab; }
  // The performance view; its tab shows while a back test is present.
  TPerformance* Performance() const { return FPerformance; }
  QWidget* PerformancePage() const { return FPerformancePage; }
  QTimer* Timer() const { return FTimer; }
  QLabel* UpdateLabel() const { return FUpdateLabel; }
  QLabel* Notice() const;
  TPMStatus& Status() { return *FStatus; }
  QMenu* FileMenu() const { return FFileMenu; }
  QMenu* HelpMenu() const { return FHelpMenu; }
  // Counts the provider dates dropped because the database changed meanwhile.
  int DroppedEndDates() const { return FDroppedEndDates; }

  // The start-up continuation (also after a restore, with AAfterRestore).
  void OnAfterRestore(bool AAfterRestore = false);
  // Before the database object is closed (restore, provider change): every
  // holder lets go of it and the tabs return to "Main".
  void OnBeforeRestore();
  // Opens the backup dialog with the window's restore notifications.
  void BackupRestore();
  // "Open the demo database": builds it when missing (beside the default
  // database, never over the open one) and makes it the window's database
  // until the program ends; the configured database stays the user's.
  void OpenDemoDatabase();
  // Asks the provider's last date on a worker thread.
  void AskProviderEndDate();
  // The database was closed or exchanged: answers still under way are dropped.
  void DatabaseChanged() { ++FDatabaseGeneration; }
  // Raises the abort flags of the threads that read the quotes and the index
  // series and waits until none is left: before those are rebuilt or freed.
  void StopReaders();
  // The close question: true when the window may close (workers then stopped).
  // While the optimal weighting factors are computed it asks, stops them and
  // answers false; the window closes by itself once they have stopped.
  bool FormCloseQuery();

  // The first activation collects a never-collected database and resumes
  // an unfinished collection (the program turns this on; tests of other
  // parts run without it).
  static void SetCollectOnStart(bool AOn);
  // "Update" of the data collection tab.
  void UpdateHistoricalPrices();
  // The "Data provider" menu command.
  void ChangeProvider();
  QMenu* ProviderMenu() const { return FProviderMenu; }

  static void ShowAbout(QWidget* AParent);
  // Opens AAddress in the browser; when none starts, a message shows the address.
  static void OpenAddress(const std::string& AAddress, QWidget* AParent);
  // Opens AUrl with the desktop's opener (or the one set below); false when none started.
  static bool OpenUrl(const QUrl& AUrl);
  // Replaces the desktop's URL opener (tests); an empty one restores it.
  static void SetUrlOpener(std::function<bool(const QUrl&)> AOpen);
  static void CheckForNewVersion(QWidget* AParent);
  // Replaces the index rebuild at start (tests): it answers whether the table
  // was rewritten, or throws. An empty one restores the real rebuild.
  static void SetIndexRebuild(std::function<bool(TPMDatabase&, TSnP500&)> ARebuild);
  // The message of a failed rebuild at start, on the first page and in a dialog.
  static QString IndexRebuildFailedText(const std::string& AReason);

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void CreateMenus();
  void CreateWatchlistTab();
  void CreateGameplanTab();
  void FreeGameplanTab();
  void WireGameplanTab();
  void CreatePerformanceTab();
  void FreePerformanceTab();
  // A restore put a new object in FDatabase: the holders take it.
  void TakeRestoredDatabase();
  void ShowDatabaseNotice();
  void InitializeDB();
  void Timer1Timer();
  void TabControl1Change(int AIndex);
  // Once, before the first showing: the stored frame corner and state.
  void RestorePosition();
  // The frame's top-left corner of the window's normal (not maximised) state.
  QPoint NormalFramePosition() const;
  void FormDestroy();
  void OnSP500EndDateChange();
  void SetUpdateLabel(bool AVisible, const QString& AText);
  // The start cannot go on without the index series: says so and keeps the tabs closed.
  void IndexRebuildFailed(const std::string& AReason);
  // "<ARun> has not finished!" and whether the user quits anyway.
  bool AskQuit(const QString& ARun);

  std::unique_ptr<TPMStatus> FStatus;
  std::unique_ptr<TPMDatabase> FDatabase;
  std::unique_ptr<TQuotesManager> FQuotes;
  TSnP500* FSnP500 = nullptr;
  QTabWidget* FTabs = nullptr;
  TDataCollectionTab* FDataTab = nullptr;
  TTabWatchlist* FWatchlistTab = nullptr;
  TTABGameplan* FGameplanTab = nullptr;
  TPerformance* FPerformance = nullptr;
  TPerformanceTiming* FPerformanceTiming = nullptr;  // freed before FPerformance
  QWidget* FPerformancePage = nullptr;
  QLabel* FUpdateLabel = nullptr;
  TMainPage* FMainPage = nullptr;
  QTimer* FTimer = nullptr;
  QMenu* FFileMenu = nullptr;
  QMenu* FHelpMenu = nullptr;
  QMenu* FProviderMenu = nullptr;
  int FActiveTab = tabMain;
  bool FActivated = false;
  bool FDestroyed = false;
  bool FCloseRequested = false;  // a close waits for a stopping run
  bool FIndexFailed = false;     // the first page shows the failed rebuild
  int FTimerInterval = LogoMilliseconds;
  unsigned FDatabaseGeneration = 0;
  int FDroppedEndDates = 0;
};

}  // namespace orv
