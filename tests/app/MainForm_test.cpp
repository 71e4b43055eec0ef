#include "app/MainForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/DataCollectionTab.h"
#include "app/DemoBuild.h"
#include "app/MainRules.h"
#include "app/Manual.h"
#include "app/QtUiBridge.h"
#include "core/ActiveThread.h"
#include "core/ActiveThreadList.h"
#include "core/MainLoop.h"
#include "core/MyIniFile.h"
#include "core/Paths.h"
#include "core/ui/DlgCloseThreads.h"
#include "editors/Expander.h"
#include "editors/TabGameplan.h"
#include "editors/TabWatchlist.h"
#include "engine/QuoteUpdate.h"
#include "engine/Quotes.h"
#include "engine/ui/FormWeighting.h"
#include "engine/ui/UpgradeVersion.h"
#include "engine/ui/WeightingInput.h"
#include "marketdata/SnP500.h"
#include "marketdata/SnP500Update.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "store/PointSeries.h"
#include "store/RestoreList.h"
#include "store/SQLite3Database.h"
#include "store/ui/Backup.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

class TNoLabel : public IUiLabel {
 public:
  void SetText(const std::string&) override {}
};

// The committed CSI fixture (three stocks, both index files) collected by the
// pipeline into a new database, once for the whole suite.
std::string CollectFixtureDatabase(const fs::path& ADir) {
  const fs::path csi = ADir / "csi";
  fs::create_directories(csi);
  for (const char* folder : {"marketdata/csi", "marketdata/csi_index"})
    for (const auto& e : fs::directory_iterator(orvtest::FixturePath(folder)))
      fs::copy_file(e.path(), csi / e.path().filename(), fs::copy_options::overwrite_existing);
  const std::string path = (ADir / "fixture.db3").string();
  TKovoTables::Execute(path, false);
  TPMDatabase db(path);
  db.ProviderSave(prCSI);
  db.AfterRestore();
  TSymbolSortList symbols;
  for (const char* s : {"AAPL", "GE", "IBM"}) symbols.Add(s);
  db.CompaniesAdd(symbols);
  TSnP500& calendar = TSnP500::Global();
  {
    TSnP500Update update(db, calendar);
    update.SetDatapath(csi.string());
    update.Update(true);
  }
  calendar.Load(db);
  TMainLoop loop;
  TQuotesManager quotes(&db);
  TQuoteUpdate run({db, &quotes, calendar}, {}, std::make_shared<TNoLabel>(), nullptr);
  run.Update().SetCSIDirectory(csi.string());
  run.Update().SetThreadCount(2);
  run.Execute();
  loop.RunUntil([&] { return run.Update().Finished(); }, std::chrono::seconds(60));
  calendar.Clear();
  return path;
}

// A worker that reads the database until it is asked to end, and for
// AIgnoreMs longer (longer than the waiting dialog gives it).
class TReaderThread : public TActiveThread {
 public:
  TReaderThread(TPMDatabase* ADatabase, int AIgnoreMs, std::atomic<bool>& AEnded)
      : FDatabase(ADatabase), FIgnoreMs(AIgnoreMs), FEnded(AEnded) {}

 protected:
  void Execute() override {
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(FIgnoreMs));
    FDatabase->TableSize(TDBTables::dtCompanies);  // still there
    FEnded = true;
  }

 private:
  TPMDatabase* FDatabase;
  int FIgnoreMs;
  std::atomic<bool>& FEnded;
};

class MainFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FSuiteDir = new orvtest::TTempDir;
    FFixture = CollectFixtureDatabase(FSuiteDir->Path());
  }
  static void TearDownTestSuite() {
    delete FSuiteDir;
    FSuiteDir = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(fs::exists(FFixture));
    FPath = FDir.File("orvandel.db3");
    fs::copy_file(FFixture, FPath);
    SetUiBridge(&FBridge);
    TDlgCloseThreads::Install();
  }
  void TearDown() override {
    ActiveThreadList().KillAll();
    TMainForm::SetIndexRebuild({});
    SetUiBridge(nullptr);
  }

  // Shows the window and runs the start sequence up to the armed timer.
  std::unique_ptr<TMainForm> Start() {
    auto form = std::make_unique<TMainForm>(FPath);
    form->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Timer()->isActive(); }, 5000));
    return form;
  }
  // The timer's end without its 5 seconds.
  static void FireTimer(TMainForm& AForm) {
    EXPECT_EQ(AForm.Timer()->interval(), TMainForm::LogoMilliseconds);
    AForm.Timer()->start(1);
    QTest::qWait(30);
  }
  static void WaitForWorkers() {
    ASSERT_TRUE(QTest::qWaitFor([] { return ActiveThreadList().Count() == 0; }, 10000));
    QTest::qWait(20);
  }

  static inline orvtest::TTempDir* FSuiteDir = nullptr;
  static inline std::string FFixture;
  orvtest::TTempDir FDir;
  std::string FPath;
  // Every address the window may ask for goes to a closed loopback port.
  orvtest::TScopedEnv FCsi{"ORVANDEL_URL_CSI", std::string("http://127.0.0.1:9")};
  orvtest::TScopedEnv FVendor{"ORVANDEL_URL_VENDOR_DOWNLOAD", std::string("http://127.0.0.1:9/d")};
  TQtUiBridge FBridge;
};

}  // namespace

TEST_F(MainFormTest, StartShowsTheLogoThenTheCollectedData) {
  auto form = Start();
  EXPECT_EQ(form->windowTitle(), "Orvandel " ORVANDEL_VERSION);
  EXPECT_EQ(form->size(), QSize(1560, 800));
  EXPECT_EQ(form->Tabs()->currentIndex(), TMainForm::tabMain);
  EXPECT_EQ(form->Tabs()->tabText(TMainForm::tabMain), "Main");
  EXPECT_EQ(form->Tabs()->tabText(TMainForm::tabData), "Data collection [Commodity Systems Inc.]");
  EXPECT_GT(form->SnP500().Count(), 3000);  // the built-in history plus the fixture weeks
  FireTimer(*form);
  ASSERT_EQ(form->Tabs()->currentIndex(), TMainForm::tabData);

  TDataCollectionTab& tab = *form->DataTab();
  // GE and IBM from the first trading day of 1962, AAPL up to 29 Aug 2014.
  EXPECT_EQ(tab.Field("Starts")->text(), "2 Jan 1962");
  EXPECT_EQ(tab.Field("Ends")->text(), "29 Aug 2014");
  EXPECT_EQ(tab.Counter(wsSize)->text(), "3");
  EXPECT_EQ(tab.Counter(wsNoData)->text(), "0");
  EXPECT_EQ(tab.Counter(wsActive)->text().toInt() + tab.Counter(wsNotActive)->text().toInt(), 3);
  // The index runs to 2022, so no fixture stock is active: all three listed.
  EXPECT_TRUE(tab.Radio(wsNotActive)->isChecked());
  EXPECT_EQ(tab.SymbolList()->count(), tab.Counter(wsNotActive)->text().toInt());
  EXPECT_TRUE(tab.StocksChart()->isVisible());
  EXPECT_TRUE(tab.VolatilityChart()->isVisible());
  EXPECT_TRUE(tab.VolatilityEmpty()->isVisible());  // the fixture stores no volatility
  EXPECT_FALSE(tab.Field("Scheduled")->text().isEmpty());

  // No provider answer (closed port): "unknown" once the request has ended.
  WaitForWorkers();
  EXPECT_EQ(tab.Field("Available")->text(), "unknown");

  tab.Radio(wsSize)->setChecked(true);
  ASSERT_EQ(tab.SymbolList()->count(), 3);
  EXPECT_TRUE(tab.SymbolList()->item(0)->text().startsWith("AAPL"));
  tab.Radio(wsTimeOuts)->setChecked(true);
  EXPECT_EQ(tab.SymbolList()->count(), 0);
}

// A database of price files names them on the data tab, with the note on
// how their closes are taken and without the CSI download.
TEST_F(MainFormTest, APriceFilesDatabaseShowsItsProviderOnTheDataTab) {
  {
    TPMDatabase db(FPath);
    db.ProviderSave(prFiles);
  }
  auto form = Start();
  EXPECT_EQ(form->Tabs()->tabText(TMainForm::tabData), "Data collection [Price files]");
  FireTimer(*form);
  ASSERT_EQ(form->Tabs()->currentIndex(), TMainForm::tabData);
  TDataCollectionTab& tab = *form->DataTab();
  EXPECT_EQ(tab.UpdateGroup()->title(), "Update historical prices [Price files]:");
  EXPECT_TRUE(tab.PriceFilesNote()->isVisible());
  EXPECT_FALSE(tab.DownloadFromCSI()->isVisible());
  WaitForWorkers();
}

TEST_F(MainFormTest, TimerLeavesATabTheUserChose) {
  auto form = Start();
  const int other = form->Tabs()->addTab(new QWidget, "Other");
  form->Tabs()->setCurrentIndex(other);
  FireTimer(*form);
  EXPECT_EQ(form->Tabs()->currentIndex(), other);
  EXPECT_FALSE(form->DataTab()->IsOpen());
}

TEST_F(MainFormTest, LeavingTheDataTabEmptiesItAndReturningRefillsIt) {
  auto form = Start();
  FireTimer(*form);
  TDataCollectionTab& tab = *form->DataTab();
  ASSERT_TRUE(tab.IsOpen());
  ASSERT_GT(tab.SymbolList()->count(), 0);
  form->Tabs()->setCurrentIndex(TMainForm::tabMain);
  EXPECT_FALSE(tab.IsOpen());
  EXPECT_EQ(tab.SymbolList()->count(), 0);
  for (TWatchlistSummaryItem i : {wsSize, wsActive, wsNotActive, wsNoData, wsADR, wsTimeOuts})
    EXPECT_FALSE(tab.Radio(i)->isChecked());
  EXPECT_TRUE(tab.StocksChart()->isHidden());
  EXPECT_TRUE(tab.VolatilityChart()->isHidden());
  form->Tabs()->setCurrentIndex(TMainForm::tabData);
  EXPECT_TRUE(tab.IsOpen());
  EXPECT_TRUE(tab.Radio(wsNotActive)->isChecked());
  EXPECT_GT(tab.SymbolList()->count(), 0);
}

TEST_F(MainFormTest, StoredPositionOpensOnScreen) {
  struct {
    int Top, Left;
    QPoint Expected;
  } cases[] = {{-5, 500, {200, 0}}, {5000, 20, {0, 0}}};
  for (const auto& c : cases) {
    {
      TPMDatabase db(FPath);
      db.SettingsUI().MainTop = c.Top;
      db.SettingsUI().MainLeft = c.Left;
      db.SettingsUI().MainState = 1;  // minimised opens normal
    }
    auto form = Start();
    // The offscreen screen is smaller than the window: a position off it
    // comes back to the screen's corner.
    EXPECT_EQ(form->pos(), c.Expected) << c.Top << " " << c.Left;
    EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
  }
}

TEST_F(MainFormTest, CloseStoresPositionAndKeepsBitsOfAbsentTabs) {
  {
    TPMDatabase db(FPath);
    db.SettingsUI().GUIOptions.Options = 0x7F1C;
  }
  {
    auto form = Start();
    form->move(120, 40);
    ASSERT_TRUE(form->close());
  }
  TPMDatabase db(FPath);
  EXPECT_EQ(db.SettingsUI().GUIOptions.Options, 0x7F1C);
  EXPECT_EQ(db.SettingsUI().MainLeft, 120);
  EXPECT_EQ(db.SettingsUI().MainTop, 40);
}

// Every start places the window where the last close found it, however
// often: the corner read on close is the one the next start moves to.
TEST_F(MainFormTest, PositionIsStableOverRepeatedStartsAndCloses) {
  QPoint opened;
  for (int start = 0; start < 4; ++start) {
    auto form = Start();
    if (start > 0) {
      EXPECT_EQ(form->pos(), opened) << "start " << start;
    }
    opened = form->pos();
    ASSERT_TRUE(form->close());
    form.reset();
    TPMDatabase db(FPath);
    EXPECT_EQ(QPoint(db.SettingsUI().MainLeft, db.SettingsUI().MainTop), opened) << start;
    EXPECT_EQ(db.SettingsUI().MainState, 0);
  }
}

// A maximised window is remembered as maximised with the corner it returns
// to, and opens maximised again.
TEST_F(MainFormTest, MaximisedWindowKeepsItsNormalCornerAndOpensMaximised) {
  {
    auto form = Start();
    form->move(120, 40);
    form->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMaximized(); }, 2000));
    ASSERT_TRUE(form->close());
  }
  {
    TPMDatabase db(FPath);
    EXPECT_EQ(db.SettingsUI().MainState, 2);
    EXPECT_EQ(db.SettingsUI().MainLeft, 120);
    EXPECT_EQ(db.SettingsUI().MainTop, 40);
  }
  auto form = Start();
  EXPECT_TRUE(form->isMaximized());
}

TEST_F(MainFormTest, LateProviderDateForAnotherDatabaseIsDropped) {
  auto form = Start();
  WaitForWorkers();
  form->SnP500().SetProviderEndDate(TTradeDate(100));
  form->AskProviderEndDate();
  form->DatabaseChanged();
  WaitForWorkers();
  EXPECT_EQ(form->DroppedEndDates(), 1);
  EXPECT_EQ(form->SnP500().ProviderEndDate(), TTradeDate(100));
}

TEST_F(MainFormTest, CloseDuringACollectionAsksThenWaitsForEveryWorker) {
  auto form = Start();
  WaitForWorkers();
  form->Database().Updates_Defaults();
  form->Database().SetUpdateState(usHistorical);
  std::atomic<bool> ended{false};
  // Ignores the request to end for longer than the waiting dialog's 5 seconds.
  TActiveThread::StartNew<TReaderThread>(&form->Database(), 5600, ended);

  auto answer = [&form](QMessageBox::StandardButton AButton) {
    QTimer::singleShot(50, form.get(), [AButton] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(),
                "Update historical data has not finished!\nAre you sure to quit program?");
      box->button(AButton)->click();
    });
  };
  answer(QMessageBox::Cancel);
  EXPECT_FALSE(form->close());
  EXPECT_EQ(ActiveThreadList().Count(), 1);
  EXPECT_FALSE(ended);

  answer(QMessageBox::Ok);
  EXPECT_TRUE(form->close());
  // The close returned only once the worker had ended, past the dialog's limit.
  EXPECT_TRUE(ended);
  EXPECT_EQ(ActiveThreadList().Count(), 0);
}

TEST_F(MainFormTest, CloseWithoutACollectionStopsWorkersWithoutAsking) {
  auto form = Start();
  WaitForWorkers();
  std::atomic<bool> ended{false};
  TActiveThread::StartNew<TReaderThread>(&form->Database(), 0, ended);
  bool asked = false;
  QTimer::singleShot(200, form.get(), [&] {
    asked = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  });
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(asked);
  EXPECT_TRUE(ended);
}

TEST_F(MainFormTest, MenusHoldOnlyWhatWorks) {
  auto form = Start();
  QStringList file, help;
  for (QAction* a : form->FileMenu()->actions()) file << a->text();
  for (QAction* a : form->HelpMenu()->actions()) help << a->text();
  EXPECT_EQ(file, QStringList({"System settings", "Backup/Restore", "Open the demo database",
                               QString::fromUtf8("Export report…"), "", "Exit"}));
  EXPECT_EQ(help, QStringList({"Manual", "Pemberholt Homepage", "Check for new version", "",
                               "About Orvandel"}));
}

TEST_F(MainFormTest, VersionCheckDoesNotBlockWithoutNetwork) {
  auto form = Start();
  const auto start = std::chrono::steady_clock::now();
  TMainForm::CheckForNewVersion(form.get());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  auto* dlg = form->findChild<QDialog*>("CheckForNewVersion");
  ASSERT_NE(dlg, nullptr);
  auto* label = dlg->findChild<QLabel*>();
  EXPECT_EQ(label->text(), "Checking for update....");
  WaitForWorkers();
  EXPECT_EQ(label->text(), "The download page could not be read.");
  dlg->close();
}

TEST_F(MainFormTest, NoteBesideTheDatabaseShowsOnTheFirstPage) {
  {
    auto form = Start();
    EXPECT_TRUE(form->Notice()->isHidden());
  }
  orvtest::WriteFileBytes(FPath + ".notice", "Survivors only: <b>back tests look better</b>\n");
  auto form = Start();
  EXPECT_FALSE(form->Notice()->isHidden());
  EXPECT_EQ(form->Notice()->text(), "Survivors only: <b>back tests look better</b>");
  EXPECT_EQ(form->Notice()->textFormat(), Qt::PlainText);
}

TEST_F(MainFormTest, StoredVolatilityIsPlottedOnItsDates) {
  {
    TPMDatabase db(FPath);
    TPointSeries stored;  // x in years + day of year / 366, as the store keeps it
    for (int i = 0; i < 12; ++i) stored.Add(2014 + (1 + 30 * i) / 366.0, 10 + i);
    ASSERT_TRUE(db.VolatilitySave(stored));
  }
  auto form = Start();
  FireTimer(*form);
  TDataCollectionTab& tab = *form->DataTab();
  auto* series = static_cast<QLineSeries*>(tab.VolatilityChart()->chart()->series().front());
  ASSERT_EQ(series->count(), 12);
  auto day = [](int AMonth, int ADay) {
    return static_cast<double>(
        QDateTime(QDate(2014, AMonth, ADay), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
  };
  EXPECT_EQ(series->at(0), QPointF(day(1, 1), 10));
  EXPECT_EQ(series->at(1), QPointF(day(1, 31), 11));
  EXPECT_EQ(series->at(11), QPointF(day(11, 27), 21));  // day 331
  EXPECT_TRUE(tab.VolatilityEmpty()->isHidden());
}

TEST_F(MainFormTest, DataTabShowsTheAsOfDayUntilALaterCollectionLiftsIt) {
  auto form = Start();
  FireTimer(*form);
  TDataCollectionTab& tab = *form->DataTab();
  // A database collected up to the newest data says nothing.
  EXPECT_TRUE(tab.AsOfLabel()->isHidden());
  form->Tabs()->setCurrentIndex(TMainForm::tabMain);
  TTradeDate day;
  ASSERT_TRUE(TTradeDate::YahooToDate(day, "20171110"));
  {
    TPMDatabase db(FPath);
    db.DataAsOfSave(day);
  }
  form->Tabs()->setCurrentIndex(TMainForm::tabData);
  EXPECT_FALSE(tab.AsOfLabel()->isHidden());
  EXPECT_EQ(tab.AsOfLabel()->text(), "Data as of 10 Nov 2017");
  form->Tabs()->setCurrentIndex(TMainForm::tabMain);
  {
    TPMDatabase db(FPath);
    db.DataAsOfSave(TTradeDate());
  }
  form->Tabs()->setCurrentIndex(TMainForm::tabData);
  EXPECT_TRUE(tab.AsOfLabel()->isHidden());
}

TEST_F(MainFormTest, MissingIndexSeriesIsRebuiltOffTheWindowThread) {
  {
    TPMDatabase db(FPath);
    db.ClearTable(TDBTables::dtSP500);
  }
  auto form = std::make_unique<TMainForm>(FPath);
  form->show();
  // The rebuild runs on a worker: meanwhile the tabs wait behind the busy bar.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Status().Busy(); }, 5000));
  EXPECT_FALSE(form->Tabs()->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Timer()->isActive(); }, 30000));
  EXPECT_FALSE(form->Status().Busy());
  EXPECT_TRUE(form->Tabs()->isEnabled());
  // The built-in history alone: 18 Dec 1961 .. 31 Dec 2021.
  EXPECT_EQ(DateText(form->SnP500().LastTradingDate()), "31 Dec 2021");
}

// A rebuild that throws, writes nothing or leaves nothing to load: the start
// says why once, on the first page and in a dialog, and the tabs stay closed
// instead of showing an empty calendar.
TEST_F(MainFormTest, FailedIndexRebuildAtStartIsReportedAndKeepsTheTabsClosed) {
  struct TCase {
    const char* Name;
    std::function<bool(TPMDatabase&, TSnP500&)> Rebuild;
    std::string Reason;
  };
  const TCase cases[] = {
      {"throws", [](TPMDatabase&, TSnP500&) -> bool { throw std::runtime_error("disk I/O error"); },
       "disk I/O error"},
      {"not written", [](TPMDatabase&, TSnP500&) { return false; },
       "the index table could not be written to the database"},
      {"nothing to load", [](TPMDatabase&, TSnP500&) { return true; },
       "the rebuilt index table holds no usable week"},
  };
  {
    TPMDatabase db(FPath);
    db.ClearTable(TDBTables::dtSP500);
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMainForm::SetIndexRebuild(c.Rebuild);
    std::vector<QString> shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown.push_back(box->text());
        box->button(QMessageBox::Ok)->click();
      }
    });
    closer.start(20);
    auto form = std::make_unique<TMainForm>(FPath);
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 30000));
    QTest::qWait(100);
    ASSERT_EQ(shown.size(), 1u);
    const QString expected =
        QString::fromStdString("The S&P 500 / DJIA index series could not be rebuilt: " + c.Reason);
    EXPECT_TRUE(shown[0].startsWith(expected)) << shown[0].toStdString();
    EXPECT_EQ(form->Notice()->text(), shown[0]);
    EXPECT_TRUE(form->Notice()->isVisible());
    EXPECT_FALSE(form->Tabs()->isEnabled());
    EXPECT_EQ(form->Tabs()->currentIndex(), TMainForm::tabMain);
    EXPECT_FALSE(form->Status().Busy());
    EXPECT_FALSE(form->Timer()->isActive());
    EXPECT_EQ(form->SnP500().Count(), 0);
    form.reset();
    WaitForWorkers();
  }
}

TEST_F(MainFormTest, WatchlistsTabFollowsTheDataTabAndIsFilledOnlyWhileShown) {
  {
    TPMDatabase db(FPath);
    TSymbolSortList symbols;
    symbols.Add("GE");
    symbols.Add("IBM");
    ASSERT_GT(db.WatchlistSave("Blue chips", symbols), 0);
  }
  auto form = Start();
  QStringList tabs;
  for (int i = 0; i < form->Tabs()->count(); ++i) tabs << form->Tabs()->tabText(i);
  EXPECT_EQ(tabs, QStringList({"Main", "Data collection [Commodity Systems Inc.]", "Watchlists",
                               "Game plan", "Performance"}));
  // Without a back test the performance tab stays hidden.
  EXPECT_TRUE(form->Tabs()->isTabVisible(TMainForm::tabGameplan));
  EXPECT_FALSE(form->Tabs()->isTabVisible(4));
  ASSERT_EQ(form->Tabs()->widget(TMainForm::tabWatchlist), form->WatchlistTab());
  const TWatchlistControls& c = form->WatchlistTab()->Controls();
  EXPECT_EQ(c.Select->count(), 0);  // nothing read before the tab is shown

  form->Tabs()->setCurrentIndex(TMainForm::tabWatchlist);
  ASSERT_EQ(c.Select->count(), 1);
  EXPECT_EQ(c.Select->item(0)->text(), "Blue chips");
  EXPECT_EQ(c.nbSumSize->value(), 2);
  // Leaving for the data tab closes the list and opens the data tab.
  form->Tabs()->setCurrentIndex(TMainForm::tabData);
  EXPECT_EQ(c.Select->count(), 0);
  EXPECT_EQ(c.nbSumSize->value(), 0);
  EXPECT_TRUE(form->DataTab()->IsOpen());
  // And back: the data tab is closed, the list read again.
  form->Tabs()->setCurrentIndex(TMainForm::tabWatchlist);
  EXPECT_FALSE(form->DataTab()->IsOpen());
  EXPECT_EQ(c.Select->count(), 1);
  // The timer does not pull the user off the tab.
  FireTimer(*form);
  EXPECT_EQ(form->Tabs()->currentIndex(), TMainForm::tabWatchlist);
}

TEST_F(MainFormTest, GamePlanTabFillsOnEntryAndItsExpandersKeepTheirBits) {
  {
    TPMDatabase db(FPath);
    db.ExecSQL("DELETE FROM Gameplans;");
    db.SettingsUI().GUIOptions.SetIndex(TTABGameplan::BitRisks, true);
  }
  {
    auto form = Start();
    TTABGameplan* tab = form->GameplanTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(form->Tabs()->widget(TMainForm::tabGameplan), tab);
    EXPECT_EQ(form->Tabs()->tabText(TMainForm::tabGameplan), "Game plan");
    EXPECT_EQ(tab->PlanSelect()->count(), 0);  // nothing read before the tab is shown
    form->Tabs()->setCurrentIndex(TMainForm::tabGameplan);
    ASSERT_EQ(tab->PlanSelect()->count(), 1);
    EXPECT_EQ(tab->PlanSelect()->currentText(), "<defaults>");
    EXPECT_EQ(tab->Summary().Controls().Listed->value(), form->Database().WatchlistSize(-1, false));
    // Folding "Risk reduction" is remembered when the window closes.
    EXPECT_TRUE(tab->Risks().Expander()->IsExpanded());
    tab->Risks().Expander()->SetExpanded(false);
    ASSERT_TRUE(form->close());
  }
  TPMDatabase db(FPath);
  EXPECT_FALSE(db.SettingsUI().GUIOptions.GetIndex(TTABGameplan::BitRisks));
}

TEST_F(MainFormTest, RestoreFromTheFileMenuLeavesTheWindowOnTheRestoredDatabase) {
  // A backup made under the other provider, holding a list the working file lacks.
  const std::string backup = BackupFilePath(FPath, 1);
  fs::create_directories(fs::path(backup).parent_path());
  fs::copy_file(FPath, backup);
  {
    TPMDatabase db(backup);
    db.ProviderSave(prYahoo);
    TSymbolSortList symbols;
    symbols.Add("AAPL");
    ASSERT_GT(db.WatchlistSave("Restored only", symbols), 0);
  }
  {
    TSQLite3DatabaseExt db(backup);
    db.ExecSQL("DELETE FROM Restore");
    db.ExecSQL("INSERT INTO Restore VALUES (?,?,?,?,?)", 46000.5, TKovoTables::Version(), prYahoo,
               ORVANDEL_VERSION, "before the move");
  }
  auto form = Start();
  WaitForWorkers();
  form->Tabs()->setCurrentIndex(TMainForm::tabWatchlist);
  ASSERT_EQ(form->WatchlistTab()->Controls().Select->count(), 0);  // the working file has none

  QAction* action = form->FileMenu()->findChild<QAction*>("BackupRestore");
  ASSERT_NE(action, nullptr);
  std::vector<std::string> errors;
  QString result;
  QTimer::singleShot(0, form.get(), [&] {
    auto* dlg = qobject_cast<TBackup*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->ShowError = [&](const QString& AText) { errors.push_back(AText.toStdString()); };
    dlg->Confirm = [](const QString&) { return true; };
    ASSERT_EQ(dlg->sgBackup->rowCount(), 1);
    dlg->sgBackup->setCurrentCell(0, 0);
    emit dlg->sgBackup->cellClicked(0, 0);
    dlg->btnRestore->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->Waiting(); }, 10000));
    result = dlg->labelRestore->text();
    dlg->reject();
  });
  action->trigger();

  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(result.startsWith("Restore succesful")) << result.toStdString();
  // The window is on the restored file: its provider, and below its list (the
  // new object may well sit where the old one was freed).
  EXPECT_EQ(form->Database().Provider(), prYahoo);
  // The restore went back to "Main"; the continuation arms the short timer.
  EXPECT_EQ(form->Tabs()->currentIndex(), TMainForm::tabMain);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Timer()->isActive(); }, 10000));
  EXPECT_EQ(form->Timer()->interval(), TMainForm::AfterCollectionMilliseconds);
  EXPECT_EQ(form->Tabs()->tabText(TMainForm::tabData),
            QString("Data collection [") + TPMDatabase::ProviderName(prYahoo) + "]");
  EXPECT_EQ(form->Tabs()->tabText(TMainForm::tabWatchlist), "Watchlists");
  // The watchlist tab reads the restored object.
  form->Tabs()->setCurrentIndex(TMainForm::tabWatchlist);
  ASSERT_EQ(form->WatchlistTab()->Controls().Select->count(), 1);
  EXPECT_EQ(form->WatchlistTab()->Controls().Select->item(0)->text(), "Restored only");
  WaitForWorkers();
}

// "Open the demo database" builds the demo beside the default database (here
// a copy of the collected fixture stands in for the build) and leaves the
// window on it, as a restore does; the database that was open is untouched
// and stays the configured one, which the next start opens.
TEST_F(MainFormTest, TheDemoDatabaseFromTheFileMenuBecomesTheWindowsDatabase) {
  orvtest::TTempDir home;
  orvtest::TScopedEnv homeEnv{"ORVANDEL_HOME", home.Path().string()};
  const std::string demo = MyDemoDatabasePath();
  int builds = 0;
  SetDemoBuilder([&](const std::string& ATarget, std::string&) {
    ++builds;
    fs::create_directories(fs::path(ATarget).parent_path());
    fs::copy_file(FFixture, ATarget);
    TPMDatabase db(ATarget);
    TSymbolSortList symbols;
    symbols.Add("AAPL");
    return db.WatchlistSave("Demo only", symbols) > 0;
  });
  auto form = Start();
  WaitForWorkers();
  QAction* action = form->FileMenu()->findChild<QAction*>("OpenDemoDatabase");
  ASSERT_NE(action, nullptr);
  QTimer::singleShot(2000, form.get(), [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ADD_FAILURE() << box->text().toStdString();
      box->accept();
    }
  });
  action->trigger();
  SetDemoBuilder({});

  EXPECT_EQ(builds, 1);
  EXPECT_EQ(form->Database().Filename(), demo);
  EXPECT_EQ(TMyIniFile::GetDatabasePath(), "");
  EXPECT_EQ(form->Tabs()->currentIndex(), TMainForm::tabMain);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Timer()->isActive(); }, 10000));
  form->Tabs()->setCurrentIndex(TMainForm::tabWatchlist);
  ASSERT_EQ(form->WatchlistTab()->Controls().Select->count(), 1);
  EXPECT_EQ(form->WatchlistTab()->Controls().Select->item(0)->text(), "Demo only");
  WaitForWorkers();

  // Once open, the menu says so and changes nothing.
  QTimer::singleShot(0, form.get(), [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  });
  action->trigger();
  EXPECT_EQ(form->Database().Filename(), demo);
  form.reset();
  TPMDatabase previous(FPath);
  EXPECT_EQ(previous.WatchlistID("Demo only"), 0);
}

// A restore rebuilds the tabs around the window: the window keeps the size,
// place and state the user gave it, whatever the backup's settings say.
TEST_F(MainFormTest, RestoreKeepsTheWindowSizePlaceAndState) {
  struct {
    bool Maximised;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    const std::string backup = BackupFilePath(FPath, 1);
    fs::create_directories(fs::path(backup).parent_path());
    fs::copy_file(FPath, backup, fs::copy_options::overwrite_existing);
    {
      TPMDatabase db(backup);
      db.SettingsUI().MainState = c.Maximised ? 0 : 2;
      db.SettingsUI().MainTop = 300;
      db.SettingsUI().MainLeft = 150;
    }
    {
      TSQLite3DatabaseExt db(backup);
      db.ExecSQL("DELETE FROM Restore");
      db.ExecSQL("INSERT INTO Restore VALUES (?,?,?,?,?)", 46000.5, TKovoTables::Version(), prCSI,
                 ORVANDEL_VERSION, "window");
    }
    auto form = Start();
    WaitForWorkers();
    if (c.Maximised) {
      form->showMaximized();
      ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMaximized(); }, 2000));
      QTest::qWait(50);  // the platform's geometry follows the state
    } else {
      form->resize(700, 500);
      form->move(30, 20);
    }
    const QRect before = form->geometry();
    QString result;
    QTimer::singleShot(0, form.get(), [&] {
      auto* dlg = qobject_cast<TBackup*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      dlg->ShowError = [](const QString&) {};
      dlg->Confirm = [](const QString&) { return true; };
      ASSERT_GE(dlg->sgBackup->rowCount(), 1);
      dlg->sgBackup->setCurrentCell(0, 0);
      emit dlg->sgBackup->cellClicked(0, 0);
      dlg->btnRestore->click();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->Waiting(); }, 10000));
      result = dlg->labelRestore->text();
      dlg->reject();
    });
    form->FileMenu()->findChild<QAction*>("BackupRestore")->trigger();
    ASSERT_TRUE(result.startsWith("Restore succesful")) << result.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Timer()->isActive(); }, 10000));
    QTest::qWait(20);
    EXPECT_EQ(form->isMaximized(), c.Maximised);
    EXPECT_EQ(form->geometry(), before) << c.Maximised;
    WaitForWorkers();
    form.reset();
    fs::remove(backup);
  }
}

TEST_F(MainFormTest, TutorialsGroupLoadsAndRemovesTheTutorials) {
  auto form = Start();
  FireTimer(*form);
  TDataCollectionTab& tab = *form->DataTab();
  ASSERT_TRUE(tab.IsOpen());
  EXPECT_EQ(tab.TutorialsGroup()->title(), "Tutorials:");
  for (int t = 0; t < TutorialCount; ++t) {
    EXPECT_FALSE(tab.TutorialBox(t)->isChecked());
    EXPECT_EQ(tab.TutorialBox(t)->pos(), QPoint(8, 72 + 24 * t));
    EXPECT_GE(tab.TutorialBox(t)->width(), 200);
    EXPECT_GE(tab.TutorialBox(t)->width(), tab.TutorialBox(t)->sizeHint().width());
  }
  EXPECT_EQ(tab.TutorialBox(ttSnP500)->text(), "T: SnP500");
  // The CSI database loads all six plans, the ETF one without its list here.
  QTest::mouseClick(tab.TutorialLoad(), Qt::LeftButton);
  for (int t = 0; t < TutorialCount; ++t) EXPECT_TRUE(tab.TutorialBox(t)->isChecked()) << t;
  if (const char* dir = std::getenv("ORVANDEL_SCREENSHOTS"))
    form->grab().save(QString(dir) + "/tutorials-group.png");
  QTest::mouseClick(tab.TutorialRemove(), Qt::LeftButton);
  for (int t = 0; t < TutorialCount; ++t) EXPECT_FALSE(tab.TutorialBox(t)->isChecked()) << t;
  // Leaving the tab leaves the buttons without a database.
  form->Tabs()->setCurrentIndex(TMainForm::tabMain);
  EXPECT_FALSE(tab.TutorialLoad()->isEnabled());
}

TEST_F(MainFormTest, AnOlderDatabaseIsUpgradedWhenTheWindowOpensIt) {
  {
    TSQLite3DatabaseExt db(FPath);
    TKovoTables::SetUserVersion(db, 0x0400);
  }
  orvtest::TScopedEnv vendor("ORVANDEL_URL_VENDOR_DATA",
                             "file://" + orvtest::FixturePath("marketdata/vendor"));
  int dialogs = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TUpgradeVersion*>(w); d && d->isVisible() && !d->Running() &&
                                                       d->btnOk()->isEnabled() &&
                                                       !d->Message()->text().isEmpty()) {
        ++dialogs;
        d->btnOk()->click();
      }
  });
  poll.start(20);
  auto form = Start();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(form->Database().GetUserVersion(), RequiredDatabaseVersion);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(MainFormTest, ACancelledUpgradeEndsTheProgram) {
  {
    TSQLite3DatabaseExt db(FPath);
    TKovoTables::SetUserVersion(db, 0x0400);
  }
  orvtest::TTempDir empty;
  orvtest::TScopedEnv vendor("ORVANDEL_URL_VENDOR_DATA", "file://" + empty.File("none"));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TUpgradeVersion*>(w); d && d->isVisible() && !d->Running() &&
                                                       d->btnOk()->isEnabled() &&
                                                       !d->Message()->text().isEmpty())
        d->btnOk()->click();  // "Cancel" after the failed download
  });
  poll.start(20);
  auto form = std::make_unique<TMainForm>(FPath);
  form->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 10000));
  EXPECT_FALSE(form->Timer()->isActive());
  TSQLite3DatabaseExt db(FPath);
  EXPECT_EQ(TKovoTables::GetUserVersion(db), 0x0400);
}

// A file whose histories were collected outside the window carries no
// collection record; starting on it must not run a first collection over it.
TEST_F(MainFormTest, HistoriesWithoutACollectionRecordAreNotCollectedAgain) {
  struct TCollectOnStart {
    TCollectOnStart() { TMainForm::SetCollectOnStart(true); }
    ~TCollectOnStart() { TMainForm::SetCollectOnStart(false); }
  } collectOnStart;
  long long histories = 0;
  {
    TPMDatabase db(FPath);
    ASSERT_FALSE(db.Initialized());
    histories = db.TableSize(TDBTables::dtCompanyHistory);
    ASSERT_GT(histories, 0);
  }
  auto form = Start();
  EXPECT_TRUE(form->Database().Initialized());
  EXPECT_EQ(form->Database().Updates_State(), usDone);
  EXPECT_EQ(form->Database().TableSize(TDBTables::dtCompanyHistory), histories);
  FireTimer(*form);
  EXPECT_EQ(form->DataTab()->Counter(wsSize)->text(), "3");
}

TEST_F(MainFormTest, RefreshComputesStoresAndDrawsTheVolatility) {
  auto form = Start();
  WaitForWorkers();
  FireTimer(*form);
  TDataCollectionTab& tab = *form->DataTab();
  auto* series = static_cast<QLineSeries*>(tab.VolatilityChart()->chart()->series().front());
  ASSERT_EQ(form->Database().TableSize(TDBTables::dtVolatility), 0);
  EXPECT_TRUE(tab.VolatilityEmpty()->isVisible());
  ASSERT_EQ(tab.RefreshButton()->text(), "Refresh");
  ASSERT_TRUE(tab.RefreshButton()->isVisible());
  ASSERT_TRUE(tab.RefreshButton()->isEnabled());

  QTest::mouseClick(tab.RefreshButton(), Qt::LeftButton);
  // The work runs on a worker: the window goes on meanwhile.
  EXPECT_TRUE(tab.Refreshing());
  EXPECT_FALSE(tab.RefreshButton()->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.Refreshing(); }, 60000));
  EXPECT_TRUE(tab.VolatilityMessage()->text().isEmpty())
      << tab.VolatilityMessage()->text().toStdString();
  EXPECT_TRUE(tab.VolatilityProgress()->isHidden());
  EXPECT_TRUE(tab.RefreshButton()->isEnabled());
  EXPECT_TRUE(tab.VolatilityEmpty()->isHidden());
  const int stored = form->Database().TableSize(TDBTables::dtVolatility);
  EXPECT_GE(stored, 10);  // the store keeps ten points or more
  ASSERT_EQ(series->count(), stored);
  // Dated within the stored history, 2 Jan 1962 .. 29 Aug 2014.
  auto msecs = [](int AYear, int AMonth, int ADay) {
    return static_cast<double>(
        QDateTime(QDate(AYear, AMonth, ADay), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
  };
  for (const QPointF& p : series->points()) {
    ASSERT_GE(p.x(), msecs(1962, 1, 1));
    ASSERT_LE(p.x(), msecs(2014, 12, 31));
    ASSERT_GE(p.y(), 0);
  }
  // Leaving the tab empties the chart; opening it again draws what is stored.
  form->Tabs()->setCurrentIndex(TMainForm::tabMain);
  EXPECT_EQ(series->count(), 0);
  form->Tabs()->setCurrentIndex(TMainForm::tabData);
  EXPECT_EQ(series->count(), stored);
  EXPECT_TRUE(tab.VolatilityEmpty()->isHidden());
  EXPECT_FALSE(tab.Refreshing());  // opening draws, it does not compute again
}

TEST_F(MainFormTest, CloseWhileTheVolatilityRefreshRunsWaitsForIt) {
  auto form = Start();
  WaitForWorkers();
  FireTimer(*form);
  TDataCollectionTab& tab = *form->DataTab();
  QTest::mouseClick(tab.RefreshButton(), Qt::LeftButton);
  ASSERT_TRUE(tab.Refreshing());
  EXPECT_TRUE(form->close());
  EXPECT_EQ(ActiveThreadList().Count(), 0);
  EXPECT_FALSE(tab.Refreshing());
  form.reset();  // frees the quotes and the database the worker read
}

TEST_F(MainFormTest, CloseWhileOptimalWeightingRunsAsksStopsAndThenCloses) {
  auto form = Start();
  WaitForWorkers();
  orvtest::TWeightingInput run;
  for (bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "stay");
    TOWRatios ratios;
    QString asked;
    bool closed = true, blocked = true, tabsEnabled = true;
    // The workers wait on this thread's loop: the close comes first.
    QTimer::singleShot(0, form.get(), [&] {
      ASSERT_NE(TFormWeighting::Running(), nullptr);
      // Nothing modal holds back the platform's close request for the window.
      blocked = QGuiApplication::modalWindow() != nullptr;
      tabsEnabled = form->Tabs()->isEnabled();
      // Answered at once: the computation goes on while the question waits.
      QTimer::singleShot(0, form.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = box->text();
        box->button(quit ? QMessageBox::Ok : QMessageBox::Cancel)->click();
      });
      closed = form->close();
    });
    const bool finished = TFormWeighting::Execute(ratios, run.Input, false, form.get());
    EXPECT_FALSE(blocked);
    EXPECT_FALSE(tabsEnabled);  // the window takes no other input meanwhile
    EXPECT_EQ(asked,
              "The calculation of optimal weighting factors has not finished!\n"
              "Are you sure to quit program?");
    EXPECT_FALSE(closed);  // never while the run is still on the stack
    EXPECT_EQ(finished, !quit);
    EXPECT_TRUE(form->Tabs()->isEnabled());
    EXPECT_EQ(TFormWeighting::Running(), nullptr);
    if (quit) {
      // The stopped run has unwound: the window closes by itself.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000));
      EXPECT_EQ(ratios.Count(), 0);
    } else {
      QTest::qWait(50);
      EXPECT_TRUE(form->isVisible());
      EXPECT_GT(ratios.Count(), 0);
    }
  }
}

TEST(Manual, GuideIsFoundBesideTheProgramInTheBuildOrInstalledTree) {
  orvtest::TTempDir dir;
  const fs::path root = dir.Path();
  auto guideAt = [&](const char* AFolder) {
    fs::create_directories(root / AFolder);
    orvtest::WriteFileBytes((root / AFolder / "index.html").string(), "<html></html>");
    return QString::fromStdString(fs::canonical(root / AFolder / "index.html").string());
  };
  fs::create_directories(root / "app");
  fs::create_directories(root / "bin");
  const QString app = QString::fromStdString((root / "app").string());
  const QString bin = QString::fromStdString((root / "bin").string());
  EXPECT_EQ(TManual::GuideFile(app), QString());
  EXPECT_EQ(TManual::GuideFile(bin), QString());
  const QString built = guideAt("docs/guide");
  EXPECT_EQ(TManual::GuideFile(app), built);  // <build>/app/orvandel
  const QString installed = guideAt("share/orvandel/guide");
  EXPECT_EQ(TManual::GuideFile(bin), built);  // the build tree's comes first
  fs::remove_all(root / "docs");
  EXPECT_EQ(TManual::GuideFile(bin), installed);  // <prefix>/bin/orvandel
  // A folder of that name is no guide.
  fs::remove_all(root / "share/orvandel/guide");
  fs::create_directories(root / "share/orvandel/guide/index.html");
  EXPECT_EQ(TManual::GuideFile(bin), QString());
}

TEST_F(MainFormTest, ManualOpensTheShippedGuideInTheBrowserOrInAWindow) {
  // The test program sits in <build>/tests, beside <build>/docs/guide.
  const QString guide = TManual::GuideFile();
  ASSERT_FALSE(guide.isEmpty()) << "the guide was not built";
  auto form = Start();
  QAction* action = nullptr;
  for (QAction* a : form->HelpMenu()->actions())
    if (a->text() == "Manual") action = a;
  ASSERT_NE(action, nullptr);
  QStringList opened;
  bool opens = true;
  TMainForm::SetUrlOpener([&](const QUrl& AUrl) {
    opened << AUrl.toString();
    return opens;
  });
  action->trigger();
  EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(guide).toString()});
  EXPECT_EQ(form->findChild<QWidget*>("ManualWindow"), nullptr);
  // Without a browser the program shows the guide itself, images and all.
  opens = false;
  action->trigger();
  TMainForm::SetUrlOpener({});
  auto* window = form->findChild<QWidget*>("ManualWindow");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  auto* browser = window->findChild<QTextBrowser*>("Guide");
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->source(), QUrl::fromLocalFile(guide));
  EXPECT_NE(browser->toPlainText().indexOf("Reading the Performance tab"), -1);
  window->close();
}

TEST_F(MainFormTest, HelpAddressesShowTheAddressWhenNoBrowserStarts) {
  orvtest::TScopedEnv home("ORVANDEL_URL_VENDOR_HOME", std::string("http://127.0.0.1:9/home"));
  auto form = Start();
  QAction* action = nullptr;
  for (QAction* a : form->HelpMenu()->actions())
    if (a->text() == "Pemberholt Homepage") action = a;
  ASSERT_NE(action, nullptr);
  for (bool opens : {false, true}) {
    SCOPED_TRACE(opens ? "a browser opens it" : "no browser");
    QStringList opened;
    TMainForm::SetUrlOpener([&](const QUrl& AUrl) {
      opened << AUrl.toString();
      return opens;
    });
    QString shown;
    QTimer::singleShot(0, form.get(), [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown = box->text();
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        box->accept();
      }
    });
    action->trigger();
    QTest::qWait(20);
    EXPECT_EQ(opened, QStringList{"http://127.0.0.1:9/home"});
    EXPECT_EQ(shown, opens ? QString()
                           : QString("No web browser could be started. The address is:\n"
                                     "http://127.0.0.1:9/home"));
  }
  TMainForm::SetUrlOpener({});
}
