// The performance tab as the main window holds it, at the window sizes users
// meet: after a back test the statistics, the two small charts and the
// portfolio with its buttons lie inside the window without scrolling, and
// no statistics head is cut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "analysis/ui/CompareCurves.h"
#include "analysis/ui/PortfolioArea.h"
#include "app/Performance.h"
#include "app/PerformancePortfolio.h"
#include "app/PerformanceTiming.h"
#include "app/QtUiBridge.h"
#include "core/ActiveThreadList.h"
#include "engine/Quotes.h"
#include "engine/TrendingStocks.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/TestEnv.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// kFirst is the first week passed to WriteTrendingStocks and kWeeks the number of weeks written.
// kStocks symbols, "S0" to "S23", fill both the companies and the "All" watchlist, so the plan
// below can draw on every stock written.
constexpr int kFirst = 100, kWeeks = 40, kStocks = 24;

// Each test gets a fresh database in its own temporary directory. The performance tab is placed
// inside a main window that also has menus and a second tab, so sizes are measured inside a
// realistic frame.
class PerformanceLayoutTest : public ::testing::Test {
 protected:
  // The order matters: the tables exist before TPMDatabase opens the file, and the stocks,
  // companies and watchlist are written before the index and the quotes load. The UI bridge is set
  // before any performance widget is built.
  void SetUp() override {
    const std::string path = FDir.File("layout.db3");
    TKovoTables::Execute(path, false);
    FDb = std::make_unique<TPMDatabase>(path);
    orvtest::WriteTrendingStocks(*FDb, kFirst, kWeeks, kStocks);
    TSymbolSortList all;
    for (int s = 0; s < kStocks; ++s) all.Add("S" + std::to_string(s));
    FDb->CompaniesAdd(all);
    FDb->WatchlistSave("All", all);
    FIndex.Load(*FDb);
    FQuotes = std::make_unique<TQuotesManager>(FDb.get());
    ASSERT_TRUE(FQuotes->Load()) << FQuotes->LoadError();
    SetUiBridge(&FBridge);
    // Docked in its tab, as the main window shows it.
    FDb->SettingsUI().GUIOptions.SetIndex(1, true);
    // Built only after the option above is set, and before the views and the timing that are
    // constructed from it.
    FPerformance = std::make_unique<TPerformance>(*FDb, *FQuotes, FIndex);
    FViews = new TPerformancePortfolio(*FPerformance);
    // Any warning text the portfolio area hands to Warn is dropped.
    FViews->Area()->Warn = [](const QString&) {};
    FTiming = std::make_unique<TPerformanceTiming>(*FPerformance, *FDb);
    // The main window's frame around the tab: menus, tabs, the page.
    FWindow = std::make_unique<QMainWindow>();
    FWindow->menuBar()->addMenu("&File");
    FWindow->menuBar()->addMenu("&Help");
    // The "Main" tab is an empty placeholder. setCurrentIndex takes the index addTab returns, so
    // the Performance page is the one shown.
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, "Main");
    auto* page = new QWidget;
    (new QVBoxLayout(page))->addWidget(FPerformance->Main());
    tabs->setCurrentIndex(tabs->addTab(page, "Performance"));
    FWindow->setCentralWidget(tabs);
  }
  // Active threads are killed first so no background work runs on objects about to go. Timing,
  // built from the performance, goes before it, the window goes before the performance whose main
  // widget it holds, and the bridge is cleared last.
  void TearDown() override {
    ActiveThreadList().KillAll();
    FTiming.reset();
    FWindow.reset();
    FPerformance.reset();
    FQuotes.reset();
    FDb.reset();
    SetUiBridge(nullptr);
  }
  // The plan runs over the "All" watchlist with the listed selection rules switched off. It holds
  // 20 positions for 4 weeks, long only, with no weighting or worst run. It starts at week 103 and
  // ends on day 5 of week 100 + 40 - 1 = 139.
  TFGameplans Plan() {
    const TTradeDate end = TTradeDate::Date(kFirst + kWeeks - 1, 5);
    TFGameplans p = TFGameplans::Defaults(end);
    p.Name = "Wide";
    p.WatchlistName = "All";
    p.Watchlist.id = FDb->WatchlistID("All");
    for (TKovoSelectValues* r :
         {&p.Rules.ADTL, &p.Rules.USP, &p.Rules.ASP, &p.Rules.MAR, &p.Rules.TREND})
      r->IsSelected = false;
    p.Rules.SurvivalTurns.IsSelected = false;
    p.Risks.PFSize = 20;
    p.Risks.HoldingPeriodWeeks = 4;
    p.Risks.HoldingInfinite = false;
    p.Risks.Trade = ttLong;
    p.Risks.Weighting.IsSelected = false;
    p.WorstRun.IsSelected = false;
    p.Backtest.InitialCapital = 100000;
    p.Backtest.Start_Date = TTradeDate::Date(kFirst + 3, 1);
    p.Backtest.End_Date = end;
    return p;
  }
  // Run returns an empty string on success. qWaitFor keeps processing events for up to 30000 ms
  // until the curves are done, and the extra 20 ms lets layout events queued by the result be
  // handled before anything is measured.
  void RunAndWait(const TFGameplans& APlan) {
    ASSERT_EQ(FPerformance->Run(APlan), "");
    ASSERT_TRUE(QTest::qWaitFor([this] { return FPerformance->CurvesDone(); }, 30000));
    QTest::qWait(20);
  }
  // The part of AWidget the user sees: inside the window and, within a
  // scroll area, inside its viewport.
  QRect Seen(const QWidget* AWidget) const {
    // Starts from the widget's full rectangle in window coordinates, clipped to the window.
    QRect r(AWidget->mapTo(FWindow.get(), QPoint(0, 0)), AWidget->size());
    r &= FWindow->rect();
    // Each scroll area between the widget and the window clips further. For example, a
    // 300-pixel-high grid in a 200-pixel viewport leaves only 200 pixels seen.
    for (const QWidget* w = AWidget->parentWidget(); w && w != FWindow.get(); w = w->parentWidget())
      if (auto* scroll = qobject_cast<const QScrollArea*>(w))
        r &= QRect(scroll->viewport()->mapTo(FWindow.get(), QPoint(0, 0)),
                   scroll->viewport()->size());
    return r;
  }
  // Equal sizes mean no part is clipped by the window or by any viewport.
  void ExpectWhollySeen(const QWidget* AWidget, const char* AName) const {
    EXPECT_TRUE(AWidget->isVisible()) << AName;
    EXPECT_EQ(Seen(AWidget).size(), AWidget->size()) << AName;
  }

  // Declared first, so it is destroyed after every other member.
  orvtest::TTempDir FDir;
  TQtUiBridge FBridge;
  std::unique_ptr<TPMDatabase> FDb;
  TSnP500 FIndex;
  std::unique_ptr<TQuotesManager> FQuotes;
  std::unique_ptr<TPerformance> FPerformance;
  // A plain pointer that TearDown does not reset.
  TPerformancePortfolio* FViews = nullptr;
  std::unique_ptr<TPerformanceTiming> FTiming;
  std::unique_ptr<QMainWindow> FWindow;
};

TEST_F(PerformanceLayoutTest, PortfolioAndItsButtonsFitTheWindowWithoutScrolling) {
  // Both sizes reuse one window, resized, with the back test run again each time.
  for (const QSize size : {QSize(1560, 800), QSize(1920, 1080)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    FWindow->resize(size);
    FWindow->show();
    RunAndWait(Plan());
    TScrollGrid* area = FViews->Area();
    // Twenty rows, matching the plan's PFSize.
    ASSERT_EQ(area->Grid()->rowCount(), 20);
    // At least ten rows of the grid in sight, with their buttons.
    const QRect grid = Seen(area->Grid());
    // Ten rows at RowHeight each plus 25 pixels. With a RowHeight of 20, for example, at least 225
    // pixels of the grid must be in sight.
    EXPECT_GE(grid.height(), 10 * TPortfolioGridMetrics::RowHeight + 25);
    ExpectWhollySeen(area->Grid(), "grid");
    ExpectWhollySeen(area->HistoryButton(), "Historical Portfolios");
    ExpectWhollySeen(area->ExportButton(), "Export as CSV");
    ExpectWhollySeen(FViews->CompareButton(), "Compare");
    ExpectWhollySeen(FPerformance->Statistics().CellLabel(0)->parentWidget(), "statistics");
    ExpectWhollySeen(FPerformance->Chart(ctVolatility), "volatility chart");
    EXPECT_GE(FPerformance->Chart(ctVolatility)->height(), 150);
    ExpectWhollySeen(FPerformance->Chart(ctConstant), "constant investment chart");
    auto* scroll = FPerformance->Main()->findChild<QScrollArea*>("PortfolioScroll");
    ASSERT_NE(scroll, nullptr);
    // A maximum of 0 means the column has nothing to scroll.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the portfolio column scrolls";
    // Screenshots are saved only when the variable names a directory, one file per window size.
    if (const char* dir = std::getenv("ORVANDEL_SCREENSHOTS"))
      FWindow->grab().save(
          QString("%1/performance-%2x%3.png").arg(dir).arg(size.width()).arg(size.height()));
  }
}

// Every statistics head and figure fits its cell, the longest random-pick
// title included.
TEST_F(PerformanceLayoutTest, StatisticsTextsFitTheirCells) {
  FWindow->resize(1560, 800);
  FWindow->show();
  // The largest random-pick count gives the longest title, checked next in cell 131.
  FPerformance->RandomPicksBox()->setValue(TPerformance::RandomPicksMax);
  RunAndWait(Plan());
  ASSERT_EQ(FPerformance->Statistics().CellLabel(131)->text(), "Random10000 (F)");
  for (const TStatCell& c : FPerformance->Grid().Cells()) {
    const QLabel* l = FPerformance->Statistics().CellLabel(c.Id);
    if (c.Id == 0 || l->text().isEmpty()) continue;  // the plan's title runs across
    // The text's pixel width must fit the label's width without its margins.
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
        << c.Id << " '" << l->text().toStdString() << "'";
  }
  QPushButton* timing = FTiming->CompoundButton();
  QPushButton* returns = FTiming->ReturnsButton();
  for (QPushButton* b : {timing, returns}) {
    // The check runs before each click, so it covers the button's first state and its state after
    // one click.
    for (int click = 0; click < 2; ++click) {
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
      b->click();
    }
  }
  if (const char* dir = std::getenv("ORVANDEL_SCREENSHOTS"))
    FPerformance->Statistics().CellLabel(0)->parentWidget()->grab().save(QString(dir) +
                                                                         "/statistics-grid.png");
}

// A value axis ends on round ticks: its tick distance is 1, 2 or 5 times a
// power of ten and its ends are multiples of it.
void ExpectNiceTicks(const QValueAxis* AAxis, const char* AName) {
  ASSERT_GE(AAxis->tickCount(), 2) << AName;
  // The distance between ticks. For example, min 0, max 300000 and 7 ticks give 300000 / 6 =
  // 50000, and 50000 / 10^4 gives the mantissa 5.
  const double step = (AAxis->max() - AAxis->min()) / (AAxis->tickCount() - 1);
  ASSERT_GT(step, 0) << AName;
  // The 1e-9 keeps an exact power of ten, whose log10 may come out just below the whole number,
  // from dropping to the next lower power.
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 ||
              std::abs(mantissa - 5) < 1e-6)
      << AName << " step " << step;
  // remainder is near 0 only when each end is a whole multiple of the step.
  for (double end : {AAxis->min(), AAxis->max()})
    EXPECT_NEAR(std::remainder(end, step), 0.0, step * 1e-6) << AName << " " << end;
}

// The dollar axes: round ticks, figures with thousands separators.
TEST_F(PerformanceLayoutTest, DollarAxesUseRoundTicksAndThousandsSeparators) {
  FWindow->resize(1560, 800);
  FWindow->show();
  RunAndWait(Plan());
  QChart* constant = FPerformance->Chart(ctConstant)->chart();
  auto* y = qobject_cast<QValueAxis*>(constant->axes(Qt::Vertical).front());
  ASSERT_NE(y, nullptr);
  ExpectNiceTicks(y, "constant investment");
  // Figures are printed through the chart's locale with no decimals, which groups thousands with
  // commas.
  EXPECT_TRUE(constant->localizeNumbers());
  EXPECT_EQ(y->labelFormat(), "%.0f");
  EXPECT_EQ(constant->locale().toString(255838.0, 'f', 0), "255,838");
  EXPECT_EQ(constant->locale().toString(-13763.0, 'f', 0), "-13,763");
  for (TChartTypes c : {ctPickCount, ctVolatility})
    ExpectNiceTicks(
        qobject_cast<QValueAxis*>(FPerformance->Chart(c)->chart()->axes(Qt::Vertical).front()),
        "small chart");

  // Clicking Compare creates the single compare window that Instance returns. Close at the end
  // shuts it so it does not stay open past this test.
  QTest::mouseClick(FViews->CompareButton(), Qt::LeftButton);
  TCompareCurves* compare = TCompareCurves::Instance();
  ASSERT_NE(compare, nullptr);
  auto* cy = qobject_cast<QValueAxis*>(compare->Chart()->chart()->axes(Qt::Vertical).front());
  ASSERT_NE(cy, nullptr);
  ExpectNiceTicks(cy, "compare");
  EXPECT_TRUE(compare->Chart()->chart()->localizeNumbers());
  EXPECT_EQ(compare->Chart()->chart()->locale().toString(43147.0, 'f', 0), "43,147");
  TCompareCurves::Close();
}

}  // namespace
