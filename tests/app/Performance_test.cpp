// The performance tab over a small database written through the store
// (eight stocks, forty weeks): grid texts of long, hold,
// long-short and bail-out plans, the Show boxes, the symbol and random-pick
// controls, docking, and a run started while the previous one still runs.
#include "app/Performance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <regex>

#include "app/QtUiBridge.h"
#include "editors/KovoSelectRange.h"
#include "editors/TabGameplan.h"
#include "engine/GameplanStore.h"
#include "engine/Quotes.h"
#include "engine/QuotesTestDb.h"
#include "engine/TrendingStocks.h"
#include "marketdata/CalendarFixture.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"
#include "support/TrendPlan.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

constexpr int kFirst = 100, kWeeks = 40;

// Eight stocks with their own trends and waves over weeks 100 .. 139, an
// index calendar of the same weeks and the watch list "All" of them, written
// through the store as a collection leaves them.
std::string WriteFixture(const fs::path& ADir) {
  const std::string path = (ADir / "fixture.db3").string();
  TKovoTables::Execute(path, false);
  TPMDatabase db(path);
  orvtest::WriteTrendingStocks(db, kFirst, kWeeks);
  TSymbolSortList all;
  for (int s = 0; s < 8; ++s) all.Add("S" + std::to_string(s));
  db.CompaniesAdd(all);
  db.WatchlistSave("All", all);
  return path;
}

class PerformanceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FSuiteDir = new orvtest::TTempDir;
    FFixture = WriteFixture(FSuiteDir->Path());
  }
  static void TearDownTestSuite() {
    delete FSuiteDir;
    FSuiteDir = nullptr;
  }
  void SetUp() override {
    FPath = FDir.File("orvandel.db3");
    fs::copy_file(FFixture, FPath);
    SetUiBridge(&FBridge);
    Open();
  }
  void TearDown() override {
    FPerformance.reset();
    FQuotes.reset();
    FDb.reset();
    SetUiBridge(nullptr);
  }
  void Open() {
    FDb = std::make_unique<TPMDatabase>(FPath);
    FIndex.Load(*FDb);  // weeks before the first hold no values: read, but reported
    ASSERT_GT(FIndex.Count(), 0);
    FQuotes = std::make_unique<TQuotesManager>(FDb.get());
    ASSERT_TRUE(FQuotes->Load()) << FQuotes->LoadError();
    FPerformance = std::make_unique<TPerformance>(*FDb, *FQuotes, FIndex);
    FPage = std::make_unique<QWidget>();
    (new QVBoxLayout(FPage.get()))->addWidget(FPerformance->Main());
    // Tests stay docked unless they undock on purpose.
    FDb->SettingsUI().GUIOptions.SetIndex(1, true);
  }
  // Closes and opens the database again, as a restart would.
  void Restart() {
    FPerformance.reset();
    FPage.reset();
    FQuotes.reset();
    FDb->SettingsUISave();
    FDb.reset();
    Open();
  }
  // Trend-following, two picks a week from every stock, over the collected weeks.
  TFGameplans Plan(const std::string& AName = "Long") {
    return orvtest::TrendFollowingPlan(*FDb, AName, kFirst, kWeeks);
  }
  void RunAndWait(const TFGameplans& APlan) {
    ASSERT_EQ(FPerformance->Run(APlan), "");
    ASSERT_TRUE(QTest::qWaitFor([this] { return FPerformance->CurvesDone(); }, 30000));
  }
  std::string Cell(int AId) { return FPerformance->Grid().Text(AId); }
  void ExpectCell(int AId, const char* APattern) {
    EXPECT_TRUE(std::regex_match(Cell(AId), std::regex(APattern)))
        << AId << ": '" << Cell(AId) << "'";
  }

  static inline orvtest::TTempDir* FSuiteDir = nullptr;
  static inline std::string FFixture;
  orvtest::TTempDir FDir;
  std::string FPath;
  TQtUiBridge FBridge;
  std::unique_ptr<TPMDatabase> FDb;
  TSnP500 FIndex;
  std::unique_ptr<TQuotesManager> FQuotes;
  std::unique_ptr<QWidget> FPage;
  std::unique_ptr<TPerformance> FPerformance;
};

TEST_F(PerformanceTest, LongPlanFillsTheTablesAndTheCharts) {
  bool tabShown = false;
  QObject::connect(FPerformance.get(), &TPerformance::TabChange, [&](bool AOn) { tabShown = AOn; });
  RunAndWait(Plan());
  EXPECT_TRUE(tabShown);
  EXPECT_FALSE(FPerformance->Busy());
  const TFGameplans p = Plan();
  EXPECT_EQ(Cell(0), "Long: " + p.Backtest.Start_Date.AsDateString() + "-" +
                         p.Backtest.End_Date.AsDateString() + "; HP=1");
  EXPECT_EQ(Cell(12), "$ 100000");
  ExpectCell(13, R"(trade: \$ \d+\.\d\d; tax: \d+%)");
  // Curves 0, 4 (benchmark), 3 (random picks), 1, 2 in table 1; 5, 7 in table 2.
  for (int column = 1; column <= 5; ++column) {
    SCOPED_TRACE(column);
    ExpectCell(100 + 10 * column + 3, R"(-?\d+\.\d\d)");
    ExpectCell(100 + 10 * column + 4, R"(-?\d+\.\d%)");
    ExpectCell(100 + 10 * column + 5, R"(-?\d+%)");
    ExpectCell(100 + 10 * column + 6, R"(-?\d+\.\d %)");
    ExpectCell(100 + 10 * column + 7, R"(\d+\.\d%)");
  }
  ExpectCell(215, R"(-?\d+% \[-?\d+%\])");
  ExpectCell(216, R"(-?\d+\.\d %)");  // one-week holding period: no HpTD part
  ExpectCell(14, R"(\d+\.\d)");
  ExpectCell(15, R"(\d+\.\d%)");
  ExpectCell(16, R"(\d+\.\d%)");
  ExpectCell(26, R"(\d+\.\d%)");
  EXPECT_EQ(Cell(106), "YTD (Year-To-Date)");
  EXPECT_EQ(Cell(206), "YTD (Year-To-Date)");
  EXPECT_EQ(Cell(121), "S&&P500 (F)");
  EXPECT_EQ(FPerformance->Statistics().CellLabel(121)->text(), "S&P500 (F)");
  EXPECT_EQ(Cell(131), "Random500 (F)");
  EXPECT_EQ(Cell(151), "Pr.W[HSP] (M)");
  // 36 one-week holding periods: enough for the comparison with the benchmark.
  ExpectCell(248, R"(Risk-free rate=\d+\.\d\d% )");
  ExpectCell(253, R"(-?\d+\.\d \[-?\d+\.\d\])");
  ExpectCell(256, R"(-?\d+\.\d \[-?\d+\.\d\] %)");
  EXPECT_TRUE(FPerformance->Statistics().OptimalStatistics()->isHidden());
  EXPECT_TRUE(FPerformance->MarketTimingStatistics()->isHidden());

  for (TCurve c : {tcCompFridayEW, tcCompMondayEW, tcCompPW, tcCompRandom500, tcCompSP500,
                   tcConstMondayCashEW, tcConstMondayStockEW}) {
    QLineSeries* s = FPerformance->Charts().ChartSeries(c);
    EXPECT_GT(s->count(), 10) << int(c);
    EXPECT_TRUE(s->isVisible()) << int(c);
  }
  EXPECT_EQ(FPerformance->Charts().ChartSeries(tcConstMondayCashEW)->name(), "Equ.W (M) cashflow");
  EXPECT_GT(FPerformance->Charts().VolatilitySeries()->count(), 0);
  EXPECT_GT(FPerformance->Charts().PickCountSeries(false)->count(), 10);
  EXPECT_EQ(FPerformance->Charts().PickCountSeries(true)->name(), "required for ranking");
  EXPECT_EQ(FPerformance->Chart(ctVolatility)->chart()->title(),
            "Volatility of 500 random picks (Scarcity of profits)");
}

TEST_F(PerformanceTest, HoldAndLongShortPlans) {
  TFGameplans hold = Plan("Hold");
  hold.Risks.HoldingInfinite = true;
  RunAndWait(hold);
  EXPECT_NE(Cell(0).find("; HP=hold"), std::string::npos) << Cell(0);
  EXPECT_EQ(Cell(206), "YTD [HpTD]");
  EXPECT_EQ(Cell(248), "insufficient data  ");
  ExpectCell(216, R"(-?\d+\.\d \[-?\d+\.\d\] %)");
  // Held: one step from first to last, so the win ratio is 0 or 100.
  ExpectCell(117, R"((0|100)\.0%)");

  TFGameplans hedged = Plan("Hedged");
  hedged.Risks.Trade = ttLongShort;
  hedged.Risks.HedgeRatio = 35;
  RunAndWait(hedged);
  EXPECT_EQ(Cell(12), "$ 100000; short-long ratio 35%");
  ExpectCell(13, R"(trade: \$ \d+\.\d\d; tax: \d+%; loan: \d+\.\d\d%)");
}

TEST_F(PerformanceTest, BailOutShowsDashes) {
  // Fees of $400 a trade eat a $2000 account below its bail-out value.
  TFBroker broker = TFBroker::Defaults();
  broker.Name = "Costly";
  broker.TransactionCosts = 400;
  FDb->BrokerSave(broker, true);
  TFGameplans p = Plan("Broke");
  p.Backtest.InitialCapital = 2000;
  RunAndWait(p);
  EXPECT_FALSE(FPerformance->Busy());
  for (int id : {143, 144, 145, 146, 147, 153, 26}) EXPECT_EQ(Cell(id), "-") << id;
  // The Friday curve trades free of fees and carries on.
  ExpectCell(113, R"(-?\d+\.\d\d)");
}

// A curve whose worker throws (the test hook): its cells show "-", the
// comparison with the benchmark has no curve, the other curves show their
// figures, and the error is shown once.
TEST_F(PerformanceTest, AFailedCurveShowsDashesAndItsErrorOnce) {
  std::vector<std::string> errors;
  FPerformance->OnError = [&](const std::string& AText) { errors.push_back(AText); };
  {
    orvtest::TScopedEnv fail("ORVANDEL_TEST_WORKER_FAIL", "curve5");
    RunAndWait(Plan());
  }
  EXPECT_EQ(errors, std::vector<std::string>{
                        "Curve Monday EquW const. could not be computed: test failure in curve5"});
  for (int id : {213, 214, 216, 217}) EXPECT_EQ(Cell(id), "-") << id;
  EXPECT_EQ(Cell(215), "- [-]");
  EXPECT_EQ(Cell(248), "insufficient data  ");
  EXPECT_EQ(FPerformance->Charts().ChartSeries(tcConstMondayCashEW)->count(), 0);
  ExpectCell(113, R"(-?\d+\.\d\d)");
  ExpectCell(223, R"(-?\d+\.\d\d)");
  EXPECT_FALSE(FPerformance->Busy());

  // The next run computes every curve again and shows nothing.
  RunAndWait(Plan());
  ExpectCell(213, R"(-?\d+\.\d\d)");
  EXPECT_EQ(errors.size(), 1u);
}

// Trading liquidity of 100000 to 200000 leaves none of the stocks (about 50
// each) in any week: the Run button ends with the message, as the tab's other
// failed checks do, and nothing is drawn.
TEST_F(PerformanceTest, AScreeningThatLeavesNoStockStopsTheRunBeforeDrawing) {
  TFGameplans plan = Plan("Liquid");
  GameplanSave(*FDb, plan, true);
  TTABGameplan tab(*FDb, *FQuotes);
  std::vector<std::string> messages;
  tab.OnMessage = [&](TTABGameplan::TMessageKind, const std::string& AText) {
    messages.push_back(AText);
  };
  tab.OnConfirm = [](const std::string&) { return true; };
  tab.OnRunPerformance = [this](const TFGameplans& APlan) { return FPerformance->Run(APlan); };
  tab.Init();
  tab.PlanSelect()->setCurrentIndex(tab.PlanSelect()->findText("Liquid"));
  ASSERT_EQ(tab.Plan().Name, "Liquid");
  TKovoSelectRange* adtl = tab.Rules().Controls().ADTL;
  adtl->Switch()->click();  // the rule's switch sits in a panel that may be folded
  ASSERT_TRUE(adtl->IsSelected());
  adtl->MaxEdit()->setValue(200000);
  adtl->MinEdit()->setValue(100000);

  QTest::mouseClick(tab.RunButton(), Qt::LeftButton);
  EXPECT_EQ(messages, std::vector<std::string>{
                          "Gameplan error:\n"
                          "No stock passes the screening rules in any week of the back test\n"
                          "\n"
                          "Backtest will abort"});
  EXPECT_FALSE(FPerformance->HasBacktest());
  QApplication::processEvents();
  EXPECT_FALSE(FPerformance->Busy());
  EXPECT_EQ(FPerformance->Charts().ChartSeries(tcCompFridayEW)->count(), 0);
  EXPECT_EQ(Cell(14), "");
  EXPECT_EQ(Cell(253), "");

  // Back to the whole list: the same plan runs.
  adtl->Switch()->click();
  messages.clear();
  QTest::mouseClick(tab.RunButton(), Qt::LeftButton);
  EXPECT_TRUE(messages.empty()) << messages.front();
  ASSERT_TRUE(QTest::qWaitFor([this] { return FPerformance->CurvesDone(); }, 30000));
  ExpectCell(14, R"(\d+\.\d)");
}

TEST_F(PerformanceTest, ShowBoxesHideSeriesAndSurviveARestart) {
  RunAndWait(Plan());
  QCheckBox* box = FPerformance->Statistics().ShowBox(tcCompMondayEW);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->isChecked());
  box->setChecked(false);
  EXPECT_FALSE(FPerformance->Charts().ChartSeries(tcCompMondayEW)->isVisible());
  EXPECT_EQ(FDb->SettingsUI().PerformanceCurves & (1 << 1), 0);
  // The Monday NLV box stands 16 px right of the cash-flow box.
  EXPECT_EQ(FPerformance->Statistics().ShowBox(tcConstMondayStockEW)->x() -
                FPerformance->Statistics().ShowBox(tcConstMondayCashEW)->x(),
            16);
  EXPECT_EQ(FPerformance->Statistics().ShowBox(tcConstFridayCashEW), nullptr);
  Restart();
  EXPECT_FALSE(FPerformance->Statistics().ShowBox(tcCompMondayEW)->isChecked());
  EXPECT_TRUE(FPerformance->Statistics().ShowBox(tcCompFridayEW)->isChecked());
  RunAndWait(Plan());
  EXPECT_FALSE(FPerformance->Charts().ChartSeries(tcCompMondayEW)->isVisible());
  EXPECT_TRUE(FPerformance->Charts().ChartSeries(tcCompFridayEW)->isVisible());
}

TEST_F(PerformanceTest, SymbolModeAndTheRandomPicksBox) {
  QSpinBox* picks = FPerformance->RandomPicksBox();
  EXPECT_EQ(picks->minimum(), 1);
  EXPECT_EQ(picks->maximum(), 10000);
  EXPECT_EQ(picks->value(), 500);
  EXPECT_TRUE(FPerformance->RandomRadio()->isChecked());
  RunAndWait(Plan());

  // An unknown symbol leaves column 3 as it was.
  FPerformance->SymbolEdit()->setText("nope");
  FPerformance->SymbolRadio()->setChecked(true);
  EXPECT_EQ(FPerformance->SymbolLabel()->text(), "no historical data available");
  EXPECT_EQ(Cell(131), "Random500 (F)");
  EXPECT_TRUE(FDb->SettingsUI().SelectSymbol);
  EXPECT_FALSE(picks->isEnabled());

  FPerformance->SymbolEdit()->setText("s2");
  FPerformance->DrawSymbolCurve();
  EXPECT_EQ(FPerformance->SymbolEdit()->text(), "S2");
  EXPECT_EQ(Cell(131), "S2 (F)");
  EXPECT_EQ(FDb->SettingsUI().Symbol, "S2");
  EXPECT_EQ(FPerformance->Charts().ChartSeries(tcCompRandom500)->name(), "S2 (F)");

  FPerformance->RandomRadio()->setChecked(true);
  picks->setValue(20);
  EXPECT_EQ(Cell(131), "Random20 (F)");
  EXPECT_EQ(FDb->SettingsUI().RandomPicks, 20);
  EXPECT_FALSE(FDb->SettingsUI().SelectSymbol);
  Restart();
  EXPECT_EQ(FPerformance->RandomPicksBox()->value(), 20);
  EXPECT_EQ(FPerformance->SymbolEdit()->text(), "S2");
  EXPECT_TRUE(FPerformance->RandomRadio()->isChecked());
}

TEST_F(PerformanceTest, ASecondRunWhileTheFirstRunsShowsTheSecond) {
  ASSERT_EQ(FPerformance->Run(Plan("First")), "");
  const unsigned first = FPerformance->RunTag();
  TFGameplans second = Plan("Second");
  second.Risks.HoldingPeriodWeeks = 2;
  ASSERT_EQ(FPerformance->Run(second), "");
  EXPECT_NE(FPerformance->RunTag(), first);
  ASSERT_TRUE(QTest::qWaitFor([this] { return FPerformance->CurvesDone(); }, 30000));
  QTest::qWait(50);  // a late report of the first run would land now
  EXPECT_EQ(Cell(0).rfind("Second: ", 0), 0u) << Cell(0);
  EXPECT_NE(Cell(0).find("HP=2"), std::string::npos);
  EXPECT_FALSE(FPerformance->Busy());
  // Clear while a run is under way: the workers are stopped, nothing reports.
  ASSERT_EQ(FPerformance->Run(Plan("Third")), "");
  FPerformance->Clear();
  QTest::qWait(50);
  EXPECT_FALSE(FPerformance->Busy());
  EXPECT_FALSE(FPerformance->CurvesDone());
  EXPECT_FALSE(FPerformance->HasBacktest());
}

TEST_F(PerformanceTest, UndockIntoAWindowAndDockBack) {
  FDb->SettingsUI().GUIOptions.SetIndex(1, false);
  RunAndWait(Plan());
  ASSERT_FALSE(FPerformance->IsDocked());
  QWidget* win = FPerformance->ChartWindow();
  EXPECT_EQ(win->windowTitle(), "Performance");
  EXPECT_TRUE(FPerformance->UndockButton()->isHidden());
  EXPECT_FALSE(FPerformance->TabVisible());
  win->close();
  EXPECT_TRUE(FPerformance->IsDocked());
  EXPECT_EQ(FPerformance->Main()->parentWidget(), FPage.get());
  EXPECT_TRUE(FDb->SettingsUI().GUIOptions.GetIndex(1));
  EXPECT_TRUE(FPerformance->TabVisible());
  // Bit 1 now keeps the next run docked; the button undocks again.
  RunAndWait(Plan());
  EXPECT_TRUE(FPerformance->IsDocked());
  FPerformance->UndockButton()->click();
  EXPECT_FALSE(FPerformance->IsDocked());
  EXPECT_FALSE(FDb->SettingsUI().GUIOptions.GetIndex(1));
  FPerformance->Close();
  EXPECT_TRUE(FPerformance->IsDocked());
}

TEST_F(PerformanceTest, ExportsChartsAndRefusesMissingRatios) {
  RunAndWait(Plan());
  const std::string message = FPerformance->ExportCharts(FDir.File("debug"));
  EXPECT_EQ(message.rfind("Curves are saved in:\n   ", 0), 0u);
  EXPECT_NE(message.find("\n\nOld data is erased"), std::string::npos);
  EXPECT_TRUE(fs::exists(fs::path(FDir.File("debug")) / "ChartCompound" / "Equ.W (F).txt"));
  EXPECT_TRUE(fs::exists(fs::path(FDir.File("debug")) / "ChartCompound" / "S_P500 (F).txt"));
  EXPECT_TRUE(
      fs::exists(fs::path(FDir.File("debug")) / "ChartConstant" / "Equ.W (M) cashflow.txt"));
  EXPECT_TRUE(
      fs::exists(fs::path(FDir.File("debug")) / "ChartMiscellaneous" / "StocksBeforeRanking.txt"));
  bool ok = true;
  EXPECT_EQ(FPerformance->ExportWeightingRatios(FDir.File("debug"), ok),
            "No weighting ratios available");
  EXPECT_FALSE(ok);
}

// A file the export cannot write (a folder holds its name) is reported
// instead of "Curves are saved in".
TEST_F(PerformanceTest, ExportChartsReportsAFileItCouldNotWrite) {
  RunAndWait(Plan());
  const fs::path blocked =
      fs::path(FDir.File("debug")) / "ChartConstant" / "Equ.W (M) cashflow.txt";
  fs::create_directories(blocked);
  EXPECT_EQ(FPerformance->ExportCharts(FDir.File("debug")), "Cannot write " + blocked.string());
}

}  // namespace
