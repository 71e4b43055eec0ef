// The game plan tab's sweep window over a small market (eight trending
// stocks, forty weeks): the heat map fills from a sweep that runs while the
// window stays live, its cells are the variants they are headed with, a split
// date shows in-sample and out-of-sample side by side, invalid variants and
// refused choices are reported, a stop keeps what completed, and a
// double-click loads the variant into the editor as an unsaved change.
#include "editors/SweepDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <regex>

#include "app/QtUiBridge.h"
#include "core/ActiveThreadList.h"
#include "editors/DatePicker.h"
#include "editors/SweepHeatMap.h"
#include "editors/TabGameplan.h"
#include "engine/GameplanStore.h"
#include "engine/Quotes.h"
#include "engine/TrendingStocks.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/TestEnv.h"
#include "support/TrendPlan.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// Quotes start at week index kSweepFirst and run for kSweepWeeks weeks. The fixture's quotes and
// the "Trend" plan's back-test period both use these two constants.
constexpr int kSweepFirst = 100, kSweepWeeks = 40;

class SweepDialogTest : public ::testing::Test {
 protected:
  // Builds one database for the whole suite: the tables, eight trending stocks S0 to S7 on the
  // list "All", and the plan "Trend". Each test works on its own copy of this file, so its writes
  // never reach the next test.
  static void SetUpTestSuite() {
    FSuiteDir = new orvtest::TTempDir;
    FFixture = (FSuiteDir->Path() / "fixture.db3").string();
    TKovoTables::Execute(FFixture, false);
    TPMDatabase db(FFixture);
    orvtest::WriteTrendingStocks(db, kSweepFirst, kSweepWeeks);
    TSymbolSortList all;
    for (int s = 0; s < 8; ++s) all.Add("S" + std::to_string(s));
    db.CompaniesAdd(all);
    db.WatchlistSave("All", all);
    TFGameplans plan = orvtest::TrendFollowingPlan(db, "Trend", kSweepFirst, kSweepWeeks);
    GameplanSave(db, plan, true);
  }
  static void TearDownTestSuite() {
    delete FSuiteDir;
    FSuiteDir = nullptr;
  }
  // The order matters. The bridge is set before any widget. The index series is loaded before the
  // quotes manager and the tab, because the sweep's workers read it. Init must leave "Trend"
  // selected before OpenSweep creates the dialog.
  void SetUp() override {
    const std::string path = FDir.File("orvandel.db3");
    fs::copy_file(FFixture, path);
    SetUiBridge(&FBridge);
    FDb = std::make_unique<TPMDatabase>(path);
    // The tab's workers read the process-wide index series; it is emptied again after.
    // Weeks before the first hold no values: read, but reported.
    TSnP500::Global().Load(*FDb);
    ASSERT_GT(TSnP500::Global().Count(), 0);
    FQuotes = std::make_unique<TQuotesManager>(FDb.get());
    ASSERT_TRUE(FQuotes->Load()) << FQuotes->LoadError();
    FTab = std::make_unique<TTABGameplan>(*FDb, *FQuotes);
    FTab->OnMessage = [this](TTABGameplan::TMessageKind, const std::string& AText) {
      FMessages.push_back(AText);
    };
    FTab->Init();
    ASSERT_EQ(FTab->PlanSelect()->currentText(), "Trend");
    FTab->OpenSweep();
    FSweep = FTab->Sweep();
    ASSERT_NE(FSweep, nullptr);
    FSweep->OnMessage = [this](const QString& AText) { FMessages.push_back(AText.toStdString()); };
  }
  // The tab goes first, and KillAll then ends any worker thread still running, before the quotes
  // and the database it reads are freed. The index series is process-wide, so it is cleared here
  // for the next test.
  void TearDown() override {
    FTab.reset();
    ActiveThreadList().KillAll();
    FQuotes.reset();
    FDb.reset();
    TSnP500::Global().Clear();
    SetUiBridge(nullptr);
  }

  // Chooses the parameters by their captions ("" for no second one) and values.
  void Choose(const QString& ARows, const QString& ARowValues, const QString& AColumns = "",
              const QString& AColumnValues = "") {
    QComboBox* rows = FSweep->Parameter(0);
    QComboBox* columns = FSweep->Parameter(1);
    rows->setCurrentIndex(rows->findText(ARows));
    ASSERT_GE(rows->currentIndex(), 0) << ARows.toStdString();
    columns->setCurrentIndex(AColumns.isEmpty() ? 0 : columns->findText(AColumns));
    ASSERT_GE(columns->currentIndex(), 0) << AColumns.toStdString();
    FSweep->Values(0)->setText(ARowValues);
    FSweep->Values(1)->setText(AColumnValues);
  }
  // Starts the sweep and waits for its end while the event loop runs.
  void RunAndWait() {
    ASSERT_TRUE(FSweep->Start());
    // Start returns while the workers run: the end arrives as an event.
    EXPECT_TRUE(FSweep->Running());
    EXPECT_FALSE(FSweep->RunButton()->isEnabled());
    EXPECT_TRUE(FSweep->StopButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !FSweep->Running(); }, 60000));
    EXPECT_TRUE(FSweep->RunButton()->isEnabled());
    EXPECT_FALSE(FSweep->StopButton()->isEnabled());
  }
  // A header without an item adds an empty string, so the list keeps one entry per position and
  // compares position by position.
  static QStringList Heads(QTableWidget* ATable, Qt::Orientation AOrientation) {
    QStringList out;
    const int n = AOrientation == Qt::Horizontal ? ATable->columnCount() : ATable->rowCount();
    for (int i = 0; i < n; ++i) {
      QTableWidgetItem* item = AOrientation == Qt::Horizontal ? ATable->horizontalHeaderItem(i)
                                                              : ATable->verticalHeaderItem(i);
      out << (item ? item->text() : QString());
    }
    return out;
  }
  static QString Text(TSweepHeatMap* AMap, int ARow, int AColumn) {
    QTableWidgetItem* item = AMap->Table()->item(ARow, AColumn);
    return item ? item->text() : QString();
  }
  // Two decimals: the format of the MAR figure in the cells.
  static QString Two(double AValue) { return QString::number(AValue, 'f', 2); }

  static inline orvtest::TTempDir* FSuiteDir = nullptr;
  static inline std::string FFixture;
  orvtest::TTempDir FDir;
  TQtUiBridge FBridge;
  std::unique_ptr<TPMDatabase> FDb;
  std::unique_ptr<TQuotesManager> FQuotes;
  std::unique_ptr<TTABGameplan> FTab;
  TSweepDialog* FSweep = nullptr;
  std::vector<std::string> FMessages;
};

// Two holding periods times three sizings make six variants: rows follow the first parameter and
// columns the second. Range(0) shows the holding period's allowed span.
TEST_F(SweepDialogTest, HeatMapFillsWithEachVariantUnderItsHeadsAndFigures) {
  Choose("Holding period [weeks]", "1,2", "Sizing (# of picks)", "2,3,4");
  EXPECT_EQ(FSweep->Range(0)->text(), "1 to 5,000");
  RunAndWait();
  EXPECT_TRUE(FMessages.empty()) << FMessages.front();
  // Only the first 22 characters are compared, so any text after the counts is ignored.
  EXPECT_EQ(FSweep->Status()->text().toStdString().substr(0, 22), "6 variants (0 invalid)");
  EXPECT_EQ(FSweep->Progress()->value(), 6);

  TSweepHeatMap* map = FSweep->InSample();
  EXPECT_TRUE(FSweep->OutOfSample()->isHidden());
  QTableWidget* table = map->Table();
  ASSERT_EQ(table->rowCount(), 2);
  ASSERT_EQ(table->columnCount(), 3);
  EXPECT_EQ(Heads(table, Qt::Vertical), (QStringList{"1", "2"}));
  EXPECT_EQ(Heads(table, Qt::Horizontal), (QStringList{"2", "3", "4"}));

  // Every cell is the variant its heads name, with that variant's figures.
  const QStringList rows{"1", "2"}, columns{"2", "3", "4"};
  std::vector<QColor> colours;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << r << "," << c);
      const TSweepResult* result = FSweep->Result(r, c);
      ASSERT_NE(result, nullptr);
      ASSERT_TRUE(result->Valid) << result->Message;
      EXPECT_EQ(result->Values,
                (std::vector<std::string>{rows[r].toStdString(), columns[c].toStdString()}));
      ASSERT_EQ(result->Curves.size(), 1u);
      EXPECT_EQ(result->Curves[0].Curve, tcCompFridayEW);
      EXPECT_EQ(Text(map, r, c), Two(result->Curves[0].Whole.MAR));
      colours.push_back(table->item(r, c)->background().color());
    }
  // The best cell is green, the worst red.
  std::vector<double> mars;
  // i / 3 is the row and i % 3 the column. This is the row-major order in which the colours were
  // collected above, so best and worst index both vectors.
  for (int i = 0; i < 6; ++i) mars.push_back(FSweep->Result(i / 3, i % 3)->Curves[0].Whole.MAR);
  const auto best = std::max_element(mars.begin(), mars.end()) - mars.begin();
  const auto worst = std::min_element(mars.begin(), mars.end()) - mars.begin();
  // If all MARs were equal, best and worst would be the same cell and the colour checks could not
  // hold.
  ASSERT_NE(mars[best], mars[worst]);
  EXPECT_GT(colours[best].green(), colours[best].red());
  EXPECT_GT(colours[worst].red(), colours[worst].green());
  EXPECT_TRUE(table->item(best / 3, best % 3)->font().bold());

  // The radio buttons choose the figure.
  const TSweepFigures& whole = FSweep->Result(1, 2)->Curves[0].Whole;
  // CAGR and max drawdown show one decimal and a " %" sign. The heat map's title names the chosen
  // figure.
  FSweep->FigureButton(TSweepDialog::sfCAGR)->click();
  EXPECT_EQ(Text(map, 1, 2), QString::number(whole.CAGR, 'f', 1) + " %");
  FSweep->FigureButton(TSweepDialog::sfMaxDD)->click();
  EXPECT_EQ(Text(map, 1, 2), QString::number(whole.MaxDD, 'f', 1) + " %");
  EXPECT_TRUE(map->Title()->text().contains("Max drawdown")) << map->Title()->text().toStdString();
}

// One parameter with two values gives two rows and a single column. The split date is 14 weeks (14
// × 7 = 98 days) after the back-test start. Each cell then has an in-sample and an out-of-sample
// figure, each shown in its own map.
TEST_F(SweepDialogTest, SplitDateShowsInSampleAndOutOfSampleSideBySide) {
  Choose("Sizing (# of picks)", "2,4");
  FSweep->SplitSwitch()->setChecked(true);
  const TFGameplans& plan = FTab->Plan();
  int y = 0, m = 0, d = 0;
  TDatePicker::ToYMD(plan.Backtest.Start_Date + 14u * 7u, y, m, d);
  FSweep->SplitDate()->setDate(QDate(y, m, d));
  RunAndWait();
  ASSERT_TRUE(FMessages.empty()) << FMessages.front();
  // A few weeks of steady trends have no drawdown, hence no MAR: CAGR shows.
  FSweep->FigureButton(TSweepDialog::sfCAGR)->click();

  TSweepHeatMap* in = FSweep->InSample();
  TSweepHeatMap* out = FSweep->OutOfSample();
  EXPECT_FALSE(out->isHidden());
  EXPECT_TRUE(in->Title()->text().startsWith("In-sample"));
  EXPECT_TRUE(out->Title()->text().startsWith("Out-of-sample"));
  for (TSweepHeatMap* map : {in, out}) {
    ASSERT_EQ(map->Table()->rowCount(), 2);
    ASSERT_EQ(map->Table()->columnCount(), 1);
  }
  for (int r = 0; r < 2; ++r) {
    const TSweepCurveResult& curve = FSweep->Result(r, 0)->Curves[0];
    ASSERT_TRUE(curve.InSample.Valid && curve.OutOfSample.Valid);
    EXPECT_EQ(Text(in, r, 0), QString::number(curve.InSample.CAGR, 'f', 1) + " %");
    EXPECT_EQ(Text(out, r, 0), QString::number(curve.OutOfSample.CAGR, 'f', 1) + " %");
  }
}

// Cell (1, 1) is the second holding period, 2, and the second sizing, 3. Both the controls and the
// plan must take these values.
TEST_F(SweepDialogTest, DoubleClickLoadsTheVariantIntoTheEditorAsAnUnsavedChange) {
  Choose("Holding period [weeks]", "1,2", "Sizing (# of picks)", "2,3");
  RunAndWait();
  EXPECT_FALSE(FTab->Changed());
  QTableWidget* table = FSweep->InSample()->Table();
  emit table->cellDoubleClicked(1, 1);

  EXPECT_EQ(FTab->Risks().Controls().HoldingPeriod->value(), 2);
  EXPECT_EQ(FTab->Risks().Controls().PFSize->value(), 3);
  EXPECT_EQ(FTab->Plan().Risks.HoldingPeriodWeeks, 2);
  EXPECT_EQ(FTab->Plan().Risks.PFSize, 3);
  // The rest of the plan is the one swept, under its own name, changed and not stored.
  EXPECT_EQ(FTab->PlanSelect()->currentText(), "Trend");
  // The ranking value comes from the swept "Trend" plan, which shows that fields the sweep did not
  // vary stay as they were.
  EXPECT_EQ(FTab->Rules().Controls().Ranking.Short->value(), 2);
  EXPECT_TRUE(FTab->Changed());
  EXPECT_TRUE(FSweep->Status()->text().startsWith("Loaded into the editor"));
}

// With holding period 20 the back test needs 40 weeks but has only 36, so row 1 is invalid in both
// columns, while row 0 (holding period 1) fills normally.
TEST_F(SweepDialogTest, InvalidVariantsAreGreyWithTheirMessagesAndAreNotLoaded) {
  // 36 back-test weeks hold fewer than two holding periods of 20 weeks.
  Choose("Holding period [weeks]", "1,20", "Sizing (# of picks)", "2,3");
  RunAndWait();
  EXPECT_EQ(FSweep->Status()->text().toStdString().substr(0, 22), "4 variants (2 invalid)");
  QTableWidget* table = FSweep->InSample()->Table();
  for (int c = 0; c < 2; ++c) {
    EXPECT_FALSE(Text(FSweep->InSample(), 0, c).isEmpty());
    EXPECT_EQ(Text(FSweep->InSample(), 1, c), "invalid");
    EXPECT_TRUE(table->item(1, c)->toolTip().contains("at least 2 holdingperiods"))
        << table->item(1, c)->toolTip().toStdString();
  }
  // A double-click on an invalid cell only reports. The holding period stays at the plan's 1 and
  // the tab stays unchanged.
  emit table->cellDoubleClicked(1, 0);
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_NE(FMessages[0].find("not valid"), std::string::npos) << FMessages[0];
  EXPECT_EQ(FTab->Risks().Controls().HoldingPeriod->value(), 1);
  EXPECT_FALSE(FTab->Changed());
}

// Each case is refused before any worker starts, with one message: the same parameter twice, no
// values, a step of 0 in from:to:step, a value outside 1 to 5,000, 500 values against a limit of
// 100, and text that is not a number.
TEST_F(SweepDialogTest, RefusedChoicesStartNothingAndSayWhy) {
  struct TCase {
    const char* Rows;
    const char* RowValues;
    const char* Columns;
    const char* ColumnValues;
    const char* Says;
  };
  const TCase cases[] = {
      {"Sizing (# of picks)", "2,3", "Sizing (# of picks)", "4", "two different parameters"},
      {"Sizing (# of picks)", "", "", "", "Sizing (# of picks): "},
      {"Sizing (# of picks)", "1:5:0", "", "", "Sizing (# of picks): the step"},
      {"Holding period [weeks]", "0,1", "", "", "Holding period [weeks]: 0 is out of range"},
      {"Holding period [weeks]", "1:500:1", "", "", "more than 100"},
      {"Short correlation time", "x", "", "", "Short correlation time: expected"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Rows) + " = " + c.RowValues);
    FMessages.clear();
    Choose(c.Rows, c.RowValues, c.Columns, c.ColumnValues);
    EXPECT_FALSE(FSweep->Start());
    EXPECT_FALSE(FSweep->Running());
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_NE(FMessages[0].find(c.Says), std::string::npos) << FMessages[0];
    EXPECT_TRUE(FSweep->RunButton()->isEnabled());
  }
}

// 12 × 8 = 96 variants. Stop is clicked at once, so any number may have completed. Each completed
// cell must show text and each missing one none. The "Stopped" status is checked only when fewer
// than 96 finished.
TEST_F(SweepDialogTest, StopKeepsTheCompletedVariantsAndASecondSweepRuns) {
  Choose("Holding period [weeks]", "1:12:1", "Sizing (# of picks)", "1:8:1");
  ASSERT_TRUE(FSweep->Start());
  FSweep->StopButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !FSweep->Running(); }, 60000));
  int completed = 0;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 8; ++c)
      if (FSweep->Result(r, c)) {
        ++completed;
        EXPECT_FALSE(Text(FSweep->InSample(), r, c).isEmpty());
      } else {
        EXPECT_TRUE(Text(FSweep->InSample(), r, c).isEmpty());
      }
  EXPECT_EQ(FSweep->Progress()->value(), completed);
  if (completed < 96) {
    EXPECT_TRUE(FSweep->Status()->text().startsWith("Stopped"))
        << FSweep->Status()->text().toStdString();
  }

  // A second sweep on the same dialog must run and rebuild the table with its own two rows.
  Choose("Holding period [weeks]", "1,2");
  RunAndWait();
  EXPECT_EQ(FSweep->InSample()->Table()->rowCount(), 2);
  EXPECT_NE(FSweep->Result(1, 0), nullptr);
}

// PrepareRun must end the sweep before it returns, so that no worker is left reading quotes that
// the run may reload.
TEST_F(SweepDialogTest, ARunOfThePlanStopsTheSweepFirst) {
  // The sweep's workers read the quotes a run may reload.
  Choose("Holding period [weeks]", "1:12:1", "Sizing (# of picks)", "1:8:1");
  ASSERT_TRUE(FSweep->Start());
  TErrorList errors;
  EXPECT_TRUE(FTab->PrepareRun(errors)) << (errors.empty() ? "" : errors.front());
  EXPECT_FALSE(FSweep->Running());
  EXPECT_TRUE(FSweep->RunButton()->isEnabled());
}

}  // namespace
