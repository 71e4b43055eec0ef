#include "app/MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>
#include <filesystem>

#include "app/DataCollectionTab.h"
#include "app/DemoBuild.h"
#include "app/MainPage.h"
#include "app/MainRules.h"
#include "app/Manual.h"
#include "app/Performance.h"
#include "app/PerformancePortfolio.h"
#include "app/PerformanceReport.h"
#include "app/PerformanceTiming.h"
#include "core/ActiveThread.h"
#include "core/ActiveThreadList.h"
#include "core/Addresses.h"
#include "core/MyIniFile.h"
#include "core/Paths.h"
#include "core/Version.h"
#include "editors/BrokerSettingsBox.h"
#include "editors/TabGameplan.h"
#include "editors/TabWatchlist.h"
#include "engine/Quotes.h"
#include "engine/ui/FormWeighting.h"
#include "engine/ui/ProviderSelect.h"
#include "engine/ui/UpgradeVersion.h"
#include "engine/ui/YahooUpdateForm.h"
#include "marketdata/NetFile.h"
#include "marketdata/SnP500.h"
#include "marketdata/SnP500Update.h"
#include "marketdata/ui/CSIUpdater.h"
#include "marketdata/ui/DlgEditCompany.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "store/ui/Backup.h"
#include "store/ui/KOVOSettingsBox.h"

namespace orv {

namespace {

constexpr const char* Caption = "Orvandel " ORVANDEL_VERSION;

// Asks the provider's newest date; the answer is handed over on the
// user-interface thread only while the database it was asked for is still open.
class TEndDateThread : public TActiveThread {
 public:
  TEndDateThread(TProvider AProvider, std::function<void(TTradeDate)> AOnDone)
      : TActiveThread([this](TActiveThread*) {
          if (FOnDone) FOnDone(FDate);
        }),
        FProvider(AProvider),
        FOnDone(std::move(AOnDone)) {}

 protected:
  void Execute() override { FDate = TSnP500Update::GetProviderEndDate(FProvider); }

 private:
  TProvider FProvider;
  std::function<void(TTradeDate)> FOnDone;
  TTradeDate FDate;
};

// Reads the download page on a worker (up to three attempts).
class TVersionThread : public TActiveThread {
 public:
  explicit TVersionThread(std::function<void(const std::string&)> AOnDone)
      : TActiveThread([this](TActiveThread*) {
          if (FOnDone) FOnDone(FVersion);
        }),
        FOnDone(std::move(AOnDone)) {}

 protected:
  void Execute() override {
    for (int attempt = 0; attempt < 3 && FVersion.empty() && !Terminated(); ++attempt)
      FVersion = AvailableVersion(TNetFile::Download(TAddresses::VendorDownloadPage()));
  }

 private:
  std::function<void(const std::string&)> FOnDone;
  std::string FVersion;
};

std::function<bool(TPMDatabase&, TSnP500&)> GIndexRebuild;

// Rebuilds the index series off the user-interface thread: the provider's end
// date it needs may take a network timeout. The end event gets "" or why the
// table was not rebuilt. Update's own answer is no failure: it is false
// whenever the provider's end date is unknown (offline), and the built-in
// history is written all the same.
class TIndexRebuildThread : public TActiveThread {
 public:
  TIndexRebuildThread(TPMDatabase& ADatabase, TSnP500& ASnP500,
                      std::function<void(const std::string&)> AOnDone)
      : TActiveThread([this](TActiveThread* AThread) {
          if (FOnDone) FOnDone(Failure(AThread->FatalException()));
        }),
        FDatabase(ADatabase),
        FSnP500(ASnP500),
        FOnDone(std::move(AOnDone)) {}

 protected:
  void Execute() override {
    if (GIndexRebuild) {
      FRebuilt = GIndexRebuild(FDatabase, FSnP500);
      return;
    }
    TSnP500Update update(FDatabase, FSnP500);
    update.Update(true);
    FRebuilt = update.Report().Rebuilt;
  }

 private:
  std::string Failure(const std::exception_ptr& AException) const {
    if (AException) return TActiveThread::ExceptionMessage(AException);
    return FRebuilt ? std::string() : "the index table could not be written to the database";
  }

  TPMDatabase& FDatabase;
  TSnP500& FSnP500;
  std::function<void(const std::string&)> FOnDone;
  bool FRebuilt = false;
};

}  // namespace

// ---- busy indicator

TPMStatus::TPMStatus(QWidget* AParent) : FParent(AParent), FBar(new QProgressBar(AParent)) {
  FBar->setObjectName("BusyIndicator");
  FBar->setRange(0, 0);
  FBar->setTextVisible(false);
  FBar->setFixedSize(240, 18);
  FBar->hide();
}

TPMStatus::~TPMStatus() = default;  // the bar belongs to the window

void TPMStatus::Start() {
  FBar->move((FParent->width() - FBar->width()) / 2, (FParent->height() - FBar->height()) / 2);
  FBar->raise();
  FBar->show();
}

void TPMStatus::Stop() { FBar->hide(); }

bool TPMStatus::Busy() const { return FBar->isVisible(); }

// ---- window

TMainForm::TMainForm(const std::string& ADatabasePath, QWidget* AParent) : QMainWindow(AParent) {
  // Numbers read "1,234.5" whatever the user's locale.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  setWindowTitle(Caption);
  resize(1560, 800);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  FTabs = new QTabWidget;
  FTabs->setObjectName("TabControl1");
  FMainPage = new TMainPage;
  FTabs->addTab(FMainPage, "Main");
  FDataTab = new TDataCollectionTab(
      [this](bool AVisible, const QString& AText) { SetUpdateLabel(AVisible, AText); },
      [this] { AskProviderEndDate(); });
  FTabs->addTab(FDataTab, "Data collection");
  connect(FDataTab, &TDataCollectionTab::UpdateClicked, this, [this] { UpdateHistoricalPrices(); });
  connect(FDataTab, &TDataCollectionTab::EditClicked, this,
          [this] { TDlgEditCompany::Execute(*FDatabase, this); });
  FTabs->setCurrentIndex(tabMain);
  setCentralWidget(FTabs);

  FUpdateLabel = new QLabel("Update historical data available");
  FUpdateLabel->setTextFormat(Qt::PlainText);
  FUpdateLabel->setStyleSheet("color: red; font-weight: bold; padding: 0 8px;");
  FUpdateLabel->hide();
  FTabs->setCornerWidget(FUpdateLabel, Qt::TopRightCorner);

  CreateMenus();

  // Process-wide objects, freed in reverse order by FormDestroy.
  FStatus = std::make_unique<TPMStatus>(this);
  FDatabase = std::make_unique<TPMDatabase>(ADatabasePath);
  ShowDatabaseNotice();
  CreateWatchlistTab();
  FQuotes = std::make_unique<TQuotesManager>(FDatabase.get());
  TQuotesManager::SetInstance(FQuotes.get());
  CreateGameplanTab();
  FSnP500 = &TSnP500::Global();
  FSnP500->Clear();
  CreatePerformanceTab();
  WireGameplanTab();
  // Before the first showing: the window manager then places the frame where
  // it was, and a restore later leaves the window as the user has it.
  RestorePosition();

  FTimer = new QTimer(this);
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(FTabs, &QTabWidget::currentChanged, this,
          [this](int AIndex) { TabControl1Change(AIndex); });
}

TMainForm::~TMainForm() { FormDestroy(); }

QLabel* TMainForm::Notice() const { return FMainPage->Notice(); }

void TMainForm::ShowDatabaseNotice() { FMainPage->ShowDatabaseNotice(FDatabase->Filename()); }

void TMainForm::CreateWatchlistTab() {
  // The tab keeps the database object it was made with: a restore makes it anew.
  FWatchlistTab = new TTabWatchlist(*FDatabase);
  FWatchlistTab->setObjectName("TabWatchlist");
  FTabs->insertTab(tabWatchlist, FWatchlistTab, "Watchlists");
}

void TMainForm::CreateGameplanTab() {
  // Like the watch-list tab it keeps its database object: a restore makes it anew.
  FGameplanTab = new TTABGameplan(*FDatabase, *FQuotes);
  FGameplanTab->OnStopReaders = [this] { StopReaders(); };
  FTabs->insertTab(tabGameplan, FGameplanTab, "Game plan");
}

void TMainForm::FreeGameplanTab() {
  if (!FGameplanTab) return;
  FGameplanTab->BeforeRestore();
  FTabs->removeTab(FTabs->indexOf(FGameplanTab));
  delete FGameplanTab;
  FGameplanTab = nullptr;
}

void TMainForm::WireGameplanTab() {
  // "Run" ends on the performance tab, which the run itself makes visible.
  FGameplanTab->OnRunPerformance = [this](const TFGameplans& APlan) {
    const std::string error = FPerformance ? FPerformance->Run(APlan) : std::string();
    // Stopped because the user closes the window: no report, the window goes.
    return FCloseRequested ? std::string() : error;
  };
  FGameplanTab->OnClearPerformance = [this] {
    if (FPerformance) FPerformance->Clear();
  };
  FGameplanTab->OnRunSucceeded = [this] {
    if (FPerformance && FPerformance->TabVisible())
      FTabs->setCurrentIndex(FTabs->indexOf(FPerformancePage));
  };
}

void TMainForm::CreatePerformanceTab() {
  // Like the watch lists, it keeps the database object it was made with.
  FPerformance = new TPerformance(*FDatabase, *FQuotes, *FSnP500, this);
  new TPerformancePortfolio(*FPerformance);
  FPerformancePage = new QWidget;
  FPerformancePage->setObjectName("TabPerformance");
  (new QVBoxLayout(FPerformancePage))->addWidget(FPerformance->Main());
  const int index = FTabs->addTab(FPerformancePage, "Performance");
  FTabs->setTabVisible(index, false);
  FPerformanceTiming = new TPerformanceTiming(*FPerformance, *FDatabase);
  connect(FPerformance, &TPerformance::TabChange, this, [this](bool AVisible) {
    const int i = FTabs->indexOf(FPerformancePage);
    FTabs->setTabVisible(i, AVisible);
    if (AVisible) FTabs->setCurrentIndex(i);
  });
}

void TMainForm::FreePerformanceTab() {
  if (!FPerformance) return;
  // Its workers read the quotes and the portfolios: stopped before either goes.
  FPerformance->Clear();
  delete FPerformanceTiming;
  FPerformanceTiming = nullptr;
  FTabs->removeTab(FTabs->indexOf(FPerformancePage));
  delete FPerformance;
  FPerformance = nullptr;
  delete FPerformancePage;
  FPerformancePage = nullptr;
}

void TMainForm::CreateMenus() {
  FFileMenu = menuBar()->addMenu("&File");
  FFileMenu->setObjectName("FileMenu");
  connect(FFileMenu->addAction("System settings"), &QAction::triggered, this,
          [this] { TKOVOSettingsBox::Execute(*FDatabase, FSnP500->Symbol(), this); });
  QAction* backup = FFileMenu->addAction("Backup/Restore");
  backup->setObjectName("BackupRestore");
  connect(backup, &QAction::triggered, this, [this] { BackupRestore(); });
  QAction* demo = FFileMenu->addAction("Open the demo database");
  demo->setObjectName("OpenDemoDatabase");
  connect(demo, &QAction::triggered, this, [this] { OpenDemoDatabase(); });
  QAction* report = FFileMenu->addAction(QString::fromUtf8("Export report…"));
  report->setObjectName("ExportReport");
  connect(report, &QAction::triggered, this, [this] {
    if (FPerformance && FPerformance->CurvesDone())
      ExportPerformanceReport(*FPerformance, this);
    else
      QMessageBox::information(this, "Report",
                               "Run a game plan first: the report shows its back test.");
  });
  FFileMenu->addSeparator();
  QAction* exit = FFileMenu->addAction("Exit");
  exit->setObjectName("Exit");
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QAction* broker = menuBar()->addAction("Broker && tax");
  broker->setObjectName("BrokerTax");
  connect(broker, &QAction::triggered, this,
          [this] { TBrokerSettingsBox::Execute(*FDatabase, this); });

  FProviderMenu = menuBar()->addMenu("Data provider");
  FProviderMenu->setObjectName("ProviderMenu");
  connect(FProviderMenu->addAction("Data provider"), &QAction::triggered, this,
          [this] { ChangeProvider(); });

  FHelpMenu = menuBar()->addMenu("&Help");
  FHelpMenu->setObjectName("HelpMenu");
  connect(FHelpMenu->addAction("Manual"), &QAction::triggered, this,
          [this] { TManual::Open(this); });
  connect(FHelpMenu->addAction("Pemberholt Homepage"), &QAction::triggered, this,
          [this] { OpenAddress(TAddresses::VendorHomePage(), this); });
  connect(FHelpMenu->addAction("Check for new version"), &QAction::triggered, this,
          [this] { CheckForNewVersion(this); });
  FHelpMenu->addSeparator();
  connect(FHelpMenu->addAction("About Orvandel"), &QAction::triggered, this,
          [this] { ShowAbout(this); });
}

void TMainForm::showEvent(QShowEvent* AEvent) {
  QMainWindow::showEvent(AEvent);
  if (FActivated) return;
  FActivated = true;
  // The first activation's work runs once the window is on screen.
  QTimer::singleShot(0, this, [this] { InitializeDB(); });
}

namespace {
bool GCollectOnStart = false;
}

void TMainForm::SetCollectOnStart(bool AOn) { GCollectOnStart = AOn; }

void TMainForm::InitializeDB() {
  FTimerInterval = LogoMilliseconds;
  bool collected = false;
  // Histories collected outside the window (the command line of older
  // versions) left no collection record: a first collection would run over
  // them as if the file were new, so they count as collected.
  if (GCollectOnStart && !FDatabase->Initialized() &&
      FDatabase->TableSize(TDBTables::dtCompanyHistory) > 0) {
    FDatabase->Updates_Defaults();
    FDatabase->SetUpdateState(usDone);
  }
  if (GCollectOnStart && !FDatabase->Initialized()) {
    if (FDatabase->Provider() == prNone) TProviderSelect::Execute(*FDatabase, this);
    StopReaders();
    collected = true;
    const int result = TYahooUpdateForm::Execute(*FDatabase, FQuotes.get(), *FSnP500, true, true,
                                                 nullptr, false, this);
    if (result != 0) {
      QMessageBox::critical(this, Caption,
                            QString::fromStdString(TYahooUpdateForm::Reason(result)) +
                                "\nFailure to collect data\nProgram will abort.");
      QTimer::singleShot(0, this, &QWidget::close);
      return;
    }
  } else if (GCollectOnStart && FDatabase->Updates_State() != usDone) {
    // An interrupted collection resumes with the options stored at its start.
    StopReaders();
    collected = true;
    TYahooUpdateForm::Execute(*FDatabase, FQuotes.get(), *FSnP500, false, false, nullptr, false,
                              this);
  }
  OnAfterRestore(collected);
  if (collected) FTimerInterval = AfterCollectionMilliseconds;
}

void TMainForm::UpdateHistoricalPrices() {
  const bool profiles = FDataTab->IncludeProfiles()->isChecked();
  const bool constituents = FDataTab->IncludeConstituents()->isChecked();
  std::string comment;
  if (!profiles && !constituents &&
      FSnP500->UpdateAvailable(FDatabase->SP500LastTradingday(), comment) == 0 &&
      QMessageBox::question(this, Caption, "There is no new data available.\nContinue anayway?",
                            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  if (FDatabase->Provider() == prCSI) {
    const TCSIDirectories dirs = TMyIniFile::GetCSIDirectories();
    if (!dirs.Verify()) {
      QMessageBox::critical(this, Caption,
                            "Cannot find CSI data.\nPlease check provider settings.");
      return;
    }
    if (FDataTab->DownloadFromCSI()->isChecked()) {
      QString error;
      setEnabled(false);
      QApplication::setOverrideCursor(Qt::WaitCursor);
      const bool ran = RunCSIUpdater(QString::fromStdString(dirs.Update), error);
      QApplication::restoreOverrideCursor();
      setEnabled(true);
      if (!ran) {
        QMessageBox::critical(this, Caption, error);
        return;
      }
    }
  }
  if (FDatabase->Provider() == prFiles) {
    std::error_code ec;
    const std::string folder = FDatabase->PriceFolder();
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
      QMessageBox::critical(this, Caption,
                            "Cannot find the price files folder.\nPlease check provider settings.");
      return;
    }
  }
  FTabs->setCurrentIndex(tabMain);
  StopReaders();
  TYahooUpdateForm::Execute(*FDatabase, FQuotes.get(), *FSnP500, profiles, constituents, nullptr,
                            true, this);
  FQuotes->Clear();
  FTabs->setCurrentIndex(tabData);
}

void TMainForm::ChangeProvider() {
  const TProvider before = FDatabase->Provider();
  TProviderSettings::Execute(*FDatabase, this);
  if (FDatabase->Provider() == before) return;
  OnBeforeRestore();
  FDatabase->SetInitialized(false);
  InitializeDB();
}

void TMainForm::OnAfterRestore(bool AAfterRestore) {
  FDatabase->AfterRestore();
  // An older file is brought to the current version before anything reads
  // it; a cancelled upgrade ends the program and the file keeps its version.
  if (!TUpgradeVersion::Execute(*FDatabase, this)) {
    // The program ends with its last window (no worker runs yet).
    close();
    return;
  }
  FDatabase->ZLog("Program started", "(release)");
  const QString provider = QString::fromLatin1(TPMDatabase::ProviderName(FDatabase->Provider()));
  FTabs->setTabText(tabData, "Data collection [" + provider + "]");
  FDataTab->ShowProvider(provider, FDatabase->Provider());

  auto continueStart = [this, AAfterRestore] {
    if (FIndexFailed) {
      FIndexFailed = false;
      ShowDatabaseNotice();
    }
    FStatus->Stop();
    FTabs->setEnabled(true);
    AskProviderEndDate();
    if (AAfterRestore) FTimerInterval = AfterCollectionMilliseconds;
    FTimer->start(FTimerInterval);
  };
  StopReaders();
  if (FSnP500->Load(*FDatabase)) {
    continueStart();
    return;
  }
  // No stored series: rebuild it on a worker; the tabs wait, the window does not.
  FTabs->setCurrentIndex(tabMain);
  FTabs->setEnabled(false);
  FStatus->Start();
  const unsigned generation = FDatabaseGeneration;
  QPointer<TMainForm> self(this);
  TActiveThread::StartNew<TIndexRebuildThread>(
      *FDatabase, *FSnP500, [self, generation, continueStart](const std::string& AError) {
        if (!self || self->FDestroyed || generation != self->FDatabaseGeneration) return;
        std::string error = AError;
        if (error.empty()) {
          try {
            if (!self->FSnP500->Load(*self->FDatabase))
              error = "the rebuilt index table holds no usable week";
          } catch (const std::exception& e) {
            error = e.what();
          }
        }
        if (error.empty())
          continueStart();
        else
          self->IndexRebuildFailed(error);
      });
}

void TMainForm::IndexRebuildFailed(const std::string& AReason) {
  // Without the series there is no trading calendar: every tab would show
  // empty or wrong dates, so they stay closed and the first page says why.
  // A restore or a change of provider starts again.
  FStatus->Stop();
  FTabs->setCurrentIndex(tabMain);
  FTabs->setEnabled(false);
  FIndexFailed = true;
  const QString text = IndexRebuildFailedText(AReason);
  FMainPage->ShowFailure(text);
  // After the worker's end event, which must not wait for the user.
  QTimer::singleShot(0, this, [this, text] {
    if (!FDestroyed) QMessageBox::critical(this, Caption, text);
  });
}

QString TMainForm::IndexRebuildFailedText(const std::string& AReason) {
  return QString::fromStdString("The S&P 500 / DJIA index series could not be rebuilt: " +
                                AReason) +
         "\nWithout it there is no trading calendar: restore a backup (File, Backup/Restore) or "
         "start the program again.";
}

void TMainForm::SetIndexRebuild(std::function<bool(TPMDatabase&, TSnP500&)> ARebuild) {
  GIndexRebuild = std::move(ARebuild);
}

void TMainForm::BackupRestore() {
  TBackup::Execute(
      {&FDatabase, [this] { OnBeforeRestore(); }, [this](TPMDatabase&) { TakeRestoredDatabase(); }},
      this);
}

void TMainForm::OpenDemoDatabase() {
  const std::string path = MyDemoDatabasePath();
  std::error_code ec;
  if (std::filesystem::equivalent(FDatabase->Filename(), path, ec)) {
    QMessageBox::information(this, Caption, "The demo database is open already.");
    return;
  }
  // The open database is let go of below: nothing may be reading or writing it.
  if (ActiveThreadList().Count() > 0 || TFormWeighting::Running() || FStatus->Busy()) {
    QMessageBox::information(this, Caption,
                             "Wait until the running work has finished, then open the demo "
                             "database again.");
    return;
  }
  std::string error;
  if (!EnsureDemoDatabase(path, this, error)) {
    QMessageBox::critical(this, Caption,
                          QString::fromStdString("The demo database could not be built: " + error));
    return;
  }
  std::uint16_t version = 0;
  TKovoTableError check = TKovoTableError::deNotFound;
  try {
    check = TKovoTables::Verify(path, version);
  } catch (const std::exception&) {
  }
  if (check != TKovoTableError::deNoError && check != TKovoTableError::deInitialized) {
    QMessageBox::critical(
        this, Caption,
        QString::fromStdString("The demo database " + path +
                               " cannot be opened: " + KovoTableErrorReason(check) + "."));
    return;
  }
  // As a restore exchanges the database: the holders let go and the window
  // takes the new object. For this session only: the configuration keeps the
  // user's database, which the next start opens again (the window has no
  // other way back to it).
  const std::string previous = FDatabase->Filename();
  OnBeforeRestore();
  FDatabase.reset();
  try {
    FDatabase = std::make_unique<TPMDatabase>(path);
  } catch (const std::exception& e) {
    error = e.what();
    FDatabase = std::make_unique<TPMDatabase>(previous);
  }
  TakeRestoredDatabase();
  if (!error.empty())
    QMessageBox::critical(
        this, Caption, QString::fromStdString("The demo database could not be opened: " + error));
}

void TMainForm::OnBeforeRestore() {
  FTimer->stop();
  // Leaving the open tab lets it release what it shows.
  FTabs->setCurrentIndex(tabMain);
  if (FWatchlistTab) {
    FTabs->removeTab(FTabs->indexOf(FWatchlistTab));
    delete FWatchlistTab;
    FWatchlistTab = nullptr;
  }
  FreeGameplanTab();
  FreePerformanceTab();
  DatabaseChanged();
  FSnP500->Clear();
  FStatus->Stop();
  FQuotes->Clear();
}

void TMainForm::TakeRestoredDatabase() {
  FQuotes->Initialize(FDatabase.get());
  ShowDatabaseNotice();
  CreateWatchlistTab();
  CreateGameplanTab();
  FGameplanTab->AfterRestore();
  CreatePerformanceTab();
  WireGameplanTab();
  // Later, not here: this runs inside the end of the restore's copy worker,
  // which the continuation's worker stop would wait for.
  QTimer::singleShot(0, this, [this] {
    if (!FDestroyed && FDatabase) OnAfterRestore(true);
  });
}

void TMainForm::RestorePosition() {
  const TFSettingsUI& ui = FDatabase->SettingsUI();
  QList<QRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens << s->availableGeometry();
  // The stored corner is the frame's, as pos() reads it on close; move()
  // places the frame there too while the window is not yet shown.
  move(MainWindowPosition(ui.MainTop, ui.MainLeft, size(), screens));
  // A minimised window opens normal.
  if (ui.MainState == 2)
    setWindowState(Qt::WindowMaximized);
  else
    setWindowState(Qt::WindowNoState);
}

QPoint TMainForm::NormalFramePosition() const {
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return pos();
  // Maximised: the corner the window returns to, with the frame it has.
  return normalGeometry().topLeft() - (geometry().topLeft() - frameGeometry().topLeft());
}

void TMainForm::AskProviderEndDate() {
  const unsigned generation = FDatabaseGeneration;
  QPointer<TMainForm> self(this);
  TActiveThread::StartNew<TEndDateThread>(FDatabase->Provider(),
                                          [self, generation](TTradeDate ADate) {
                                            if (!self || self->FDestroyed) return;
                                            // An answer for a database that was closed or exchanged
                                            // meanwhile.
                                            if (generation != self->FDatabaseGeneration) {
                                              ++self->FDroppedEndDates;
                                              return;
                                            }
                                            self->FSnP500->SetProviderEndDate(ADate);
                                            self->OnSP500EndDateChange();
                                          });
}

void TMainForm::OnSP500EndDateChange() {
  if (FDataTab->IsOpen()) FDataTab->OnSP500EndDateChange();
}

void TMainForm::SetUpdateLabel(bool AVisible, const QString& AText) {
  if (!AText.isEmpty()) FUpdateLabel->setText(AText);
  FUpdateLabel->setVisible(AVisible);
}

void TMainForm::Timer1Timer() {
  FTimer->stop();
  // Only when the user has not left the logo page meanwhile.
  if (FTabs->currentIndex() == tabMain) FTabs->setCurrentIndex(tabData);
}

void TMainForm::TabControl1Change(int AIndex) {
  if (FDestroyed) return;
  if (FActiveTab == tabData)
    FDataTab->Done();
  else if (FActiveTab == tabWatchlist && FWatchlistTab)
    FWatchlistTab->Done();
  else if (FActiveTab == tabGameplan && FGameplanTab)
    FGameplanTab->Done();
  if (AIndex < 0) {
    FTabs->setCurrentIndex(tabMain);
    return;
  }
  FActiveTab = AIndex;
  if (AIndex == tabData)
    FDataTab->Init(*FDatabase, *FSnP500, FQuotes.get());
  else if (AIndex == tabWatchlist && FWatchlistTab)
    FWatchlistTab->Init();
  else if (AIndex == tabGameplan && FGameplanTab) {
    FGameplanTab->UpdateStocksSummary();
    FGameplanTab->Init();
  }
}

void TMainForm::StopReaders() {
  // Curve and optimisation threads read the quotes and the index series
  // without locks: they are asked to end and joined before either changes.
  if (FPerformance) FPerformance->StopReaders();
  if (FGameplanTab) FGameplanTab->StopSweep();
  ActiveThreadList().TerminateAll();
  ActiveThreadList().KillAll();
}

bool TMainForm::AskQuit(const QString& ARun) {
  return QMessageBox::question(this, Caption,
                               ARun + " has not finished!\nAre you sure to quit program?",
                               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool TMainForm::FormCloseQuery() {
  if (TFormWeighting::Running()) {
    if (FCloseRequested) return false;  // asked already; the run is stopping
    // The run is on the stack below this question: it is stopped, and the
    // window closes once its progress window is gone.
    if (!AskQuit("The calculation of optimal weighting factors")) return false;
    if (QPointer<TFormWeighting> run = TFormWeighting::Running()) {
      FCloseRequested = true;
      connect(run, &QObject::destroyed, this,
              [this] { QTimer::singleShot(0, this, &QWidget::close); });
      run->Stop();
      return false;
    }
  }
  if (ActiveThreadList().Count() > 0) {
    const bool unfinished =
        FDatabase && FDatabase->Initialized() && FDatabase->Updates_State() != usDone;
    if (unfinished && !AskQuit("Update historical data")) return false;
    ActiveThreadList().DlgCloseAll(false);
  }
  // The dialog gives up after 5 seconds; nothing is freed while a worker runs.
  ActiveThreadList().KillAll();
  return true;
}

void TMainForm::closeEvent(QCloseEvent* AEvent) {
  if (FormCloseQuery())
    AEvent->accept();
  else
    AEvent->ignore();
}

void TMainForm::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  FTimer->stop();
  // A close that bypassed the question (program end, tests) still stops the workers first.
  ActiveThreadList().KillAll();
  if (FActiveTab == tabData) FDataTab->Done();
  if (FWatchlistTab) {
    if (FActiveTab == tabWatchlist) FWatchlistTab->Done();
    // It reads the database object: gone before the object is.
    delete FWatchlistTab;
    FWatchlistTab = nullptr;
  }
  if (FGameplanTab) {
    delete FGameplanTab;
    FGameplanTab = nullptr;
  }
  if (FDatabase) {
    TFSettingsUI& ui = FDatabase->SettingsUI();
    if (!(windowState() & Qt::WindowMinimized)) {
      ui.MainState = (windowState() & Qt::WindowMaximized) ? 2 : 0;
      const QPoint corner = NormalFramePosition();
      ui.MainTop = corner.y();
      ui.MainLeft = corner.x();
    }
    // The performance tab's bits keep the stored values; the game plan
    // tab's expanders wrote theirs as they changed.
    ui.GUIOptions = MergeOptionBits(ui.GUIOptions, ui.GUIOptions, MainOwnedOptionBits(false, true));
  }
  FreePerformanceTab();
  FSnP500->Clear();
  TQuotesManager::SetInstance(nullptr);
  FQuotes.reset();
  DatabaseChanged();
  FDatabase.reset();  // saves the window settings
  FStatus.reset();
}

// ---- dialogs

namespace {
std::function<bool(const QUrl&)> GOpenUrl;
}

void TMainForm::SetUrlOpener(std::function<bool(const QUrl&)> AOpen) {
  GOpenUrl = std::move(AOpen);
}

bool TMainForm::OpenUrl(const QUrl& AUrl) {
  return GOpenUrl ? GOpenUrl(AUrl) : QDesktopServices::openUrl(AUrl);
}

void TMainForm::OpenAddress(const std::string& AAddress, QWidget* AParent) {
  const QString address = QString::fromStdString(AAddress);
  const QUrl url(address);
  if (OpenUrl(url)) return;
  // Without a browser the user gets the address to open elsewhere.
  QMessageBox box(QMessageBox::Information, Caption,
                  "No web browser could be started. The address is:\n" + address, QMessageBox::Ok,
                  AParent);
  box.setObjectName("AddressMessage");
  box.setTextFormat(Qt::PlainText);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
}

void TMainForm::ShowAbout(QWidget* AParent) {
  QDialog dlg(AParent);
  dlg.setObjectName("AboutOrvandel");
  dlg.setWindowTitle("About Orvandel");
  auto* layout = new QVBoxLayout(&dlg);
  layout->addWidget(new TLogo(20));
  auto* version = new QLabel(
      QString("Version %1 Linux 64-bit\nRevision %2").arg(ProgramVersion(), ProgramRevision()));
  version->setObjectName("Version");
  version->setAlignment(Qt::AlignCenter);
  layout->addWidget(version);
  auto* ack = new QLabel(
      "This product includes software developed by the OpenSSL Project\n"
      "for use in the OpenSSL Toolkit (http://www.openssl.org/)");
  ack->setTextFormat(Qt::PlainText);
  ack->setAlignment(Qt::AlignCenter);
  layout->addWidget(ack);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  layout->addWidget(buttons);
  dlg.exec();
}

void TMainForm::CheckForNewVersion(QWidget* AParent) {
  // Non-modal and freed on close: the page is read on a worker and the
  // window stays usable however long the network takes.
  auto* dlg = new QDialog(AParent);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setObjectName("CheckForNewVersion");
  dlg->setWindowTitle("Orvandel " ORVANDEL_VERSION);
  auto* layout = new QVBoxLayout(dlg);
  auto* text = new QLabel("Checking for update....");
  text->setTextFormat(Qt::PlainText);
  layout->addWidget(text);
  auto* ok = new QPushButton("Ok");
  layout->addWidget(ok);
  QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::close);
  dlg->show();
  QPointer<QLabel> label(text);
  TActiveThread::StartNew<TVersionThread>([label](const std::string& AVersion) {
    if (!label) return;
    if (!AVersion.empty() && CompareVersions(AVersion, ORVANDEL_VERSION) > 0)
      label->setText(
          QString::fromStdString("There is a more recent version available: " + AVersion));
    else if (!AVersion.empty())
      label->setText("You are running the most recent version: " ORVANDEL_VERSION);
    else
      label->setText("The download page could not be read.");
  });
}

}  // namespace orv
