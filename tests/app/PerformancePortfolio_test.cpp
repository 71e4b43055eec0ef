// The portfolio views on the performance tab after a real back test: the
// area shows the last portfolio and the comparison window follows the plan.
#include "app/PerformancePortfolio.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "analysis/ui/CompareCurves.h"
#include "analysis/ui/PortfolioArea.h"
#include "analysis/ui/PortfolioLatestExport.h"
#include "app/Performance.h"
#include "app/QtUiBridge.h"
#include "core/ActiveThreadList.h"
#include "core/Paths.h"
#include "engine/PlanJson.h"
#include "engine/Quotes.h"
#include "engine/QuotesTestDb.h"
#include "marketdata/CalendarFixture.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabaseFixture.h"
#include "store/SymbolLists.h"
#include "support/ScopedEnv.h"

using namespace orv;

namespace {

// Quotes and the index calendar cover weeks 1 .. kLast, and the plan's back test ends on the
// Friday of week kLast.
constexpr int kLast = 30;

// Each test starts from six stocks S0 .. S5, a five-day index calendar of the same weeks and the
// watch list "All" of all six, with the index and quotes loaded and the Qt bridge installed.
class PerformancePortfolioTest : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    std::vector<orvtest::TStockWeeks> stocks;
    for (int s = 0; s < 6; ++s) {
      std::vector<double> prices;
      for (int w = 1; w <= kLast; ++w)
        prices.push_back((10 + 3 * s) * (1 + 0.05 * std::sin(0.7 * w + s)));
      stocks.push_back(orvtest::Stock("S" + std::to_string(s), 1, prices));
    }
    orvtest::WriteQuotes(Db(), stocks, kLast + 1);
    std::vector<TTradeDate> days;
    // Five trading days in each of the 30 weeks give 150 dates for the calendar.
    for (int w = 1; w <= kLast; ++w)
      for (int d = 1; d <= 5; ++d)
        days.push_back(
            TTradeDate::Date(static_cast<std::uint16_t>(w), static_cast<std::uint8_t>(d)));
    Db().SP500Save(orvtest::CalendarOf(days));
    TSymbolSortList list;
    for (int s = 0; s < 6; ++s) list.Add("S" + std::to_string(s));
    Db().WatchlistSave("All", list);
    // The index and the quotes are loaded only after the quotes, the calendar and the watch list
    // are written, so they read that data.
    FIndex.Load(Db());
    FQuotes.Initialize(&Db());
    ASSERT_TRUE(FQuotes.Load()) << FQuotes.LoadError();
    SetUiBridge(&FBridge);
  }
  void TearDown() override {
    // Listed threads are stopped before the bridge is unset.
    ActiveThreadList().KillAll();
    SetUiBridge(nullptr);
  }
  // Runs APlan and waits for its curves.
  void RunAndWait(TPerformance& APerformance, const TFGameplans& APlan) {
    bool done = false;
    // The lambda captures the local flag by reference, so the connection is dropped again before
    // the function returns.
    auto c = QObject::connect(&APerformance, &TPerformance::BacktestDone, [&] { done = true; });
    // An empty string means the run started.
    ASSERT_EQ(APerformance.Run(APlan), "");
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 20000) QApplication::processEvents();
    QObject::disconnect(c);
    ASSERT_TRUE(done);
  }
  TFGameplans Plan() {
    // Only the SurvivalTurns rule is on, with four positions held four weeks each, from the Monday
    // of week 3 to the Friday of week 30.
    const std::string json = R"({"Name":"Wave","WatchlistName":"All",
        "Rules":{"ADTL":{"IsSelected":false},"USP":{"IsSelected":false},"ASP":{"IsSelected":false},
                 "MAR":{"IsSelected":false},"TREND":{"IsSelected":false},
                 "SurvivalTurns":{"IsSelected":true,"Fallers":false,"Short":2}},
        "Risks":{"PFSize":4,"HoldingPeriodWeeks":4},
        "Backtest":{"InitialCapital":40000,"Start_Date":")" +
                             TTradeDate::Date(3, 1).AsYahooDateString() + R"(","End_Date":")" +
                             TTradeDate::Date(kLast, 5).AsYahooDateString() + "\"}}";
    TFGameplans plan = PlanFromJson(json, TTradeDate::Date(kLast, 5)).Plan;
    // The JSON names the watch list only, so its id is looked up in this database.
    plan.Watchlist.id = Db().WatchlistID("All");
    return plan;
  }

  TQtUiBridge FBridge;
  TSnP500 FIndex;
  TQuotesManager FQuotes;
};

// "Export as CSV" proposes the documents folder, which a fresh home lacks:
// the export makes it instead of failing.
TEST_F(PerformancePortfolioTest, ExportAsCsvIntoTheDefaultFolderOfAFreshHome) {
  // The home points at a folder that does not exist yet, so the documents path below it is missing
  // too.
  orvtest::TScopedEnv env("ORVANDEL_HOME", FDir.File("fresh-home"));
  const std::string documents = MyDocumentsPath();
  ASSERT_FALSE(std::filesystem::exists(documents));
  TPerformance performance(Db(), FQuotes, FIndex);
  auto* views = new TPerformancePortfolio(performance);
  views->Area()->Warn = [](const QString&) {};  // the Monday-data note
  bool done = false;
  QObject::connect(&performance, &TPerformance::BacktestDone, [&] { done = true; });
  ASSERT_EQ(performance.Run(Plan()), "");
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
  // OK on the export dialog; a message after it tells of a failed write.
  std::string path, message;
  // The export click blocks in the dialog's modal loop, and timers still fire there, so this 5 ms
  // timer answers each dialog that appears.
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Records the proposed path before accepting it.
    if (auto* d = qobject_cast<TPortfolioLatestExport*>(modal)) {
      path = d->SaveAs()->text().toStdString();
      d->OkClick();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      message = box->text().toStdString();
      box->close();
    }
  });
  answer.start();
  QTest::mouseClick(views->Area()->ExportButton(), Qt::LeftButton);
  answer.stop();
  EXPECT_EQ(message, "");
  // The file lands in the proposed documents folder, which the export had to create.
  EXPECT_EQ(std::filesystem::path(path).parent_path().string(), documents);
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  // The CSV starts with the plan's name line.
  EXPECT_EQ(orvtest::ReadFileBytes(path).rfind("Gameplan,Wave\n", 0), 0u);
}

TEST_F(PerformancePortfolioTest, AreaShowsTheLastPortfolioAfterTheBacktest) {
  TPerformance performance(Db(), FQuotes, FIndex);
  auto* views = new TPerformancePortfolio(performance);
  QStringList warnings;
  views->Area()->Warn = [&](const QString& AText) { warnings << AText; };
  bool done = false;
  QObject::connect(&performance, &TPerformance::BacktestDone, [&] { done = true; });
  ASSERT_EQ(performance.Run(Plan()), "");
  QElapsedTimer t;
  t.start();
  while (!done && t.elapsed() < 20000) QApplication::processEvents();
  ASSERT_TRUE(done);
  TScrollGrid* area = views->Area();
  // Weeks 3 .. 30 every 4 weeks: the last rebalancing is week 27.
  EXPECT_EQ(views->Latest().PortfolioWeek(), 27);
  // One row per position: PFSize is 4.
  EXPECT_EQ(area->Grid()->rowCount(), 4);
  EXPECT_EQ(area->Grid()->height(), 4 * 21 + 25);
  // The current rebalancing falls on the Monday of week 28, after the week-27 portfolio, and the
  // next one 4 weeks later, in week 32, past the quotes.
  EXPECT_EQ(area->RebalanceCurrent()->text().toStdString(), TTradeDate::Date(28, 1).AsDateString());
  EXPECT_EQ(area->RebalanceNext()->text().toStdString(), TTradeDate::Date(32, 1).AsDateString());
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(area->Grid()->item(r, 0)->text().startsWith("S"));
  EXPECT_TRUE(performance.PortfolioArea()->isVisibleTo(performance.Main()));
  // With ORVANDEL_SHOTS set to a folder, a picture of the tab goes there.
  if (const char* dir = std::getenv("ORVANDEL_SHOTS"); dir && *dir) {
    QWidget* view = performance.Main()->window();
    view->resize(1500, 800);
    view->show();
    QApplication::processEvents();
    view->grab().save(QString(dir) + "/portfolio-performance-tab.png");
  }

  // Compare opens the shared comparison window with the plan's name and two curves.
  views->Compare();
  TCompareCurves* window = TCompareCurves::Instance();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Wave");
  EXPECT_EQ(window->Curve()->count(), 2);
  EXPECT_FALSE(window->Points().isEmpty());
  // Closing the shared window keeps it out of later tests.
  TCompareCurves::Close();
}

// The comparison window follows later runs while it is open; once the user
// closed it, a run leaves it closed until "Compare" is clicked again.
TEST_F(PerformancePortfolioTest, ClosedComparisonStaysClosedAfterLaterRuns) {
  TPerformance performance(Db(), FQuotes, FIndex);
  auto* views = new TPerformancePortfolio(performance);
  views->Area()->Warn = [](const QString&) {};
  RunAndWait(performance, Plan());
  QTest::mouseClick(views->CompareButton(), Qt::LeftButton);
  TCompareCurves* window = TCompareCurves::Instance();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());

  // A new name shows whether the open window follows the second run.
  TFGameplans renamed = Plan();
  renamed.Name = "Wave 2";
  RunAndWait(performance, renamed);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Wave 2") << "an open window follows the run";

  window->close();  // only hides: the window keeps its place
  ASSERT_FALSE(window->isVisible());
  // Two runs show that the window stays closed on more than one run.
  for (int run = 0; run < 2; ++run) {
    RunAndWait(performance, Plan());
    // The same window object survives the runs.
    ASSERT_EQ(TCompareCurves::Instance(), window);
    EXPECT_FALSE(window->isVisible()) << "run " << run;
  }
  QTest::mouseClick(views->CompareButton(), Qt::LeftButton);
  EXPECT_TRUE(window->isVisible());
  // Reopened, it shows the latest run, which used the plan named "Wave".
  EXPECT_EQ(window->windowTitle(), "Wave");
  TCompareCurves::Close();
}

}  // namespace
