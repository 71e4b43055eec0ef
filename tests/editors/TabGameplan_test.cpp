// The game plan tab on a small catalogue: the defaults plan on first entry,
// the refused combinations, the warnings, validation before a run, saving,
// deleting and auto-saving, and a control change that round-trips.
#include "editors/TabGameplan.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "WatchlistDbFixture.h"
#include "app/QtUiBridge.h"
#include "core/ActiveThreadList.h"
#include "editors/DatePicker.h"
#include "editors/KovoSelectRange.h"
#include "engine/GameplanStore.h"
#include "engine/Quotes.h"
#include "engine/QuotesTestDb.h"

using namespace orv;

namespace {

// WatchlistDbTest supplies Db() and the ids of its Tech and Banks lists.
class TabGameplanTest : public orvtest::WatchlistDbTest {
 protected:
  TQtUiBridge FBridge;
  std::unique_ptr<TQuotesManager> FQuotes;
  std::unique_ptr<TTABGameplan> FTab;
  std::vector<std::string> FMessages;
  std::vector<TFGameplans> FRuns;
  std::string FSaveAs;  // the name the save dialog answers; empty: Cancel
  // Records each save dialog's title, in the order they were asked.
  std::vector<QString> FSaveTitles;

  // The callbacks stand in for the dialogs. OnConfirm always says yes. OnSaveAs answers with
  // FSaveAs and records the title. OnRunPerformance records the plan and returns an empty string,
  // which the run takes as success.
  void SetUp() override {
    WatchlistDbTest::SetUp();
    SetUiBridge(&FBridge);
    FQuotes = std::make_unique<TQuotesManager>(&Db());
    FTab = std::make_unique<TTABGameplan>(Db(), *FQuotes);
    FTab->OnMessage = [this](TTABGameplan::TMessageKind, const std::string& AText) {
      FMessages.push_back(AText);
    };
    FTab->OnConfirm = [](const std::string&) { return true; };
    FTab->OnSaveAs = [this](std::string& AName, const QString& ATitle) {
      FSaveTitles.push_back(ATitle);
      if (FSaveAs.empty()) return false;
      AName = FSaveAs;
      return true;
    };
    FTab->OnRunPerformance = [this](const TFGameplans& APlan) {
      FRuns.push_back(APlan);
      return std::string();
    };
    // Whole plans (the catalogue's two store only their watch-list part).
    StorePlan("Plan A");
    StorePlan("Plan B");
  }
  // The tab goes before KillAll, and the bridge is reset before the database fixture tears down.
  void TearDown() override {
    FTab.reset();
    ActiveThreadList().KillAll();
    SetUiBridge(nullptr);
    WatchlistDbTest::TearDown();
  }
  // Lets the refusals' deferred messages arrive.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  std::vector<std::string> PlanNames() const {
    std::vector<std::string> out;
    for (int i = 0; i < FTab->PlanSelect()->count(); ++i)
      out.push_back(FTab->PlanSelect()->itemText(i).toStdString());
    return out;
  }
  void SelectPlan(const std::string& AName) {
    const int index = FTab->PlanSelect()->findText(QString::fromStdString(AName));
    ASSERT_GE(index, 0) << AName;
    FTab->PlanSelect()->setCurrentIndex(index);
  }
  // Stores a plan of the defaults with AName on the Tech list, after AEdit.
  void StorePlan(const std::string& AName, const std::function<void(TFGameplans&)>& AEdit = {}) {
    TTradeDate start, end;
    Db().QuotesHistoryPeriod(start, end);
    TFGameplans p = TFGameplans::Defaults(end);
    p.Name = AName;
    p.Watchlist.id = FTech;
    if (AEdit) AEdit(p);
    GameplanSave(Db(), p, true);
  }
  // Dates are typed into the boxes as text in the plan's date format, as a user would enter them.
  void SetDates(TTradeDate AStart, TTradeDate AEnd) {
    FTab->Backtest().Controls().StartDate->setText(QString::fromStdString(AStart.AsDateString()));
    FTab->Backtest().Controls().EndDate->setText(QString::fromStdString(AEnd.AsDateString()));
  }
};

// Emptying the plan table makes Init create the "<defaults>" plan and store it. The checks below
// then pin the defaults that each section shows.
TEST_F(TabGameplanTest, FirstEntryOnAnEmptyPlanTableStoresAndShowsTheDefaultsPlan) {
  Db().ExecSQL("DELETE FROM Gameplans;");
  FTab->Init();
  ASSERT_EQ(PlanNames(), std::vector<std::string>{"<defaults>"});
  EXPECT_GT(Db().GameplanID("<defaults>"), 0);
  const TTABGameplan& t = *FTab;
  EXPECT_TRUE(t.Rules().Controls().ADTL->IsSelected());
  EXPECT_DOUBLE_EQ(t.Rules().Controls().ADTL->Min(), 2.5);
  EXPECT_DOUBLE_EQ(t.Rules().Controls().ADTL->Max(), 100000);
  EXPECT_TRUE(t.Rules().Controls().USP->IsSelected());
  EXPECT_FALSE(t.Rules().Controls().MAR->IsSelected());
  EXPECT_EQ(t.Rules().Controls().MAR->DecimalDigits(), 1);
  EXPECT_DOUBLE_EQ(t.Rules().Controls().MAR->VertIncrement(), 0.1);
  EXPECT_EQ(t.Rules().Controls().Trend->DecimalDigits(), 0);
  EXPECT_FALSE(t.Rules().Controls().Ranking.Select->isChecked());
  EXPECT_FALSE(t.Rules().Controls().Ranking.SwitchLayout->isEnabled());
  EXPECT_EQ(t.Risks().Controls().PFSize->value(), 12);
  EXPECT_EQ(t.Risks().Controls().HoldingPeriod->value(), 1);
  EXPECT_TRUE(t.Risks().Controls().HoldingFinite->isChecked());
  EXPECT_EQ(t.Risks().Controls().Trade->currentText(), "Long");
  EXPECT_EQ(t.Risks().Controls().cbPriceWeighting->currentText(), "Historical");
  EXPECT_FALSE(t.Risks().Controls().Weighting.swSwitch->isChecked());
  EXPECT_EQ(t.Backtest().Controls().StartDate->text(), "1 Feb 1985");
  EXPECT_DOUBLE_EQ(t.Backtest().Controls().InitialCapital->value(), 48000);
  EXPECT_EQ(t.Backtest().Controls().cbBenchMark->currentText(), "S&P500");
  EXPECT_EQ(t.Backtest().Controls().BrokerBox->title(), "Broker: <default>");
  EXPECT_FALSE(t.Backtest().WorstRun().swSelect->isChecked());
  EXPECT_FALSE(t.Backtest().WorstRun().cbCriterion->isEnabled());
  // The boxes carry their own ranges, not a widget's defaults; the investment
  // stops at what the stored 32-bit number holds.
  EXPECT_EQ(t.Risks().Controls().PFSize->maximum(), 100000);
  EXPECT_EQ(t.Risks().Controls().PFSize->singleStep(), 5);
  EXPECT_EQ(t.Risks().Controls().HoldingPeriod->maximum(), 5000);
  EXPECT_DOUBLE_EQ(t.Risks().Controls().Weighting.nbLimit->singleStep(), 0.05);
  EXPECT_EQ(t.Risks().Controls().Weighting.nbSetup->maximum(), 520);
  EXPECT_DOUBLE_EQ(t.Backtest().Controls().InitialCapital->maximum(), 2147483647.0);
  EXPECT_EQ(t.Risks().Controls().HedgeRatio->decimals(), 3);
  // A second entry keeps the one plan.
  FTab->Init();
  EXPECT_EQ(PlanNames().size(), 1u);
  EXPECT_FALSE(FTab->Changed());
}

// A hedged trade needs ranking. The refusal's message is posted, hence Settle, and the combo goes
// back to Long, in the plan as well as on screen. With ranking on, the hedged rows and the
// collateral row appear.
TEST_F(TabGameplanTest, LongShortNeedsRankingBothWays) {
  FTab->Init();
  ASSERT_FALSE(FTab->Rules().Controls().Ranking.Select->isChecked());
  FTab->Risks().Controls().Trade->setCurrentIndex(ttLongShort);
  Settle();
  EXPECT_EQ(FMessages, std::vector<std::string>{"If trade=hedged, \"Ranking\" must be enabled!"});
  EXPECT_EQ(FTab->Risks().Controls().Trade->currentIndex(), ttLong);
  EXPECT_EQ(FTab->Plan().Risks.Trade, ttLong);
  EXPECT_FALSE(FTab->Risks().Controls().loHedged->isVisibleTo(FTab.get()));

  FMessages.clear();
  FTab->Rules().Controls().Ranking.Select->setChecked(true);
  FTab->Risks().Controls().Trade->setCurrentIndex(ttLongShort);
  Settle();
  EXPECT_TRUE(FMessages.empty());
  EXPECT_EQ(FTab->Plan().Risks.Trade, ttLongShort);
  EXPECT_TRUE(FTab->Risks().Controls().loHedged->isVisibleTo(FTab.get()));
  EXPECT_TRUE(FTab->Risks().Controls().Weighting.loTechnique->isVisibleTo(FTab.get()));
  EXPECT_FALSE(FTab->Rules().Controls().Ranking.AdaptiveStockCounting->isVisibleTo(FTab.get()));
  EXPECT_TRUE(FTab->Backtest().Controls().CollateralRatioRow->isVisibleTo(FTab.get()));

  // Turning ranking off while the trade is hedged is refused the same way: the switch is checked
  // again.
  FTab->Rules().Controls().Ranking.Select->setChecked(false);
  Settle();
  EXPECT_EQ(FMessages, std::vector<std::string>{"Trade cannot be hedged with ranking disabled!"});
  EXPECT_TRUE(FTab->Rules().Controls().Ranking.Select->isChecked());
}

// Optimal weighting and an infinite holding period refuse each other. The message differs by which
// side changed last, and the side that changed is set back.
TEST_F(TabGameplanTest, HoldAndOptimalWeightingRefuseEachOther) {
  FTab->Init();
  auto& w = FTab->Risks().Controls().Weighting;
  w.swSwitch->setChecked(true);
  ASSERT_TRUE(FTab->Plan().Risks.Weighting.IsSelected);
  EXPECT_TRUE(FTab->Backtest().Controls().SelectStartDate->isVisibleTo(FTab.get()));
  FTab->Risks().Controls().HoldingInfinite->setChecked(true);
  Settle();
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_EQ(FMessages[0],
            "A finite holding period is required in combination with\n-\"Optimal weighting\"\n");
  EXPECT_TRUE(FTab->Risks().Controls().HoldingFinite->isChecked());
  EXPECT_FALSE(FTab->Risks().Controls().HoldingInfinite->isChecked());
  EXPECT_FALSE(FTab->Plan().Risks.HoldingInfinite);

  FMessages.clear();
  w.swSwitch->setChecked(false);
  FTab->Risks().Controls().HoldingInfinite->setChecked(true);
  EXPECT_TRUE(FTab->Plan().Risks.HoldingInfinite);
  EXPECT_FALSE(FTab->Risks().Controls().HoldingPeriod->isEnabled());
  w.swSwitch->setChecked(true);
  Settle();
  EXPECT_EQ(FMessages,
            std::vector<std::string>{
                "A finite holding period is required in combination with\nOptimal weighting"});
  EXPECT_FALSE(w.swSwitch->isChecked());
  EXPECT_FALSE(FTab->Plan().Risks.Weighting.IsSelected);
  EXPECT_FALSE(FTab->Backtest().Controls().SelectStartDate->isVisibleTo(FTab.get()));
}

// With a 4-week holding period the worst run needs 5 holding periods, that is 20 weeks. Spans of
// 16 and 19 weeks show the warning, 20 does not. SetWarningWorstRun returns whether the label
// shows.
TEST_F(TabGameplanTest, WorstRunWarningFollowsTheSpanOfTheValidationPeriod) {
  FTab->Init();
  FTab->Risks().Controls().HoldingPeriod->setValue(4);
  const TTradeDate start = TTradeDate::Date(1300, 1);
  QLabel* warning = FTab->Backtest().WorstRun().lbWarning;
  FTab->Backtest().WorstRun().swSelect->setChecked(true);
  EXPECT_TRUE(FTab->Backtest().WorstRun().cbCriterion->isEnabled());
  for (int weeks : {16, 19, 20}) {
    SCOPED_TRACE(weeks);
    SetDates(start, TTradeDate::Date(static_cast<std::uint16_t>(1300 + weeks), 5));
    const bool shown = FTab->SetWarningWorstRun();
    EXPECT_EQ(shown, weeks < 20);
    EXPECT_EQ(warning->isVisibleTo(FTab.get()), weeks < 20);
    if (weeks < 20) {
      EXPECT_EQ(warning->text(), "Ignored: a minimum of 5 holding periods required");
    }
  }
  // A 1-week holding period changes the label's reason, and switching the worst run off hides the
  // label.
  FTab->Risks().Controls().HoldingPeriod->setValue(1);
  EXPECT_EQ(warning->text(), "Ignored: holding period must be longer than 1 week");
  FTab->Backtest().WorstRun().swSelect->setChecked(false);
  EXPECT_FALSE(warning->isVisibleTo(FTab.get()));
  // GetControls keeps the verdict in the plan.
  FTab->Backtest().WorstRun().swSelect->setChecked(true);
  FTab->GetControls();
  EXPECT_TRUE(FTab->Plan().WorstRun.Warning);
}

// With a 4-week holding period the end picker starts 4 × 2 × 7 = 56 days after the start and ends
// at the history's end. The first year offered gives an end within 400 days of the start.
TEST_F(TabGameplanTest, ValidationAndWeightingDatesComeFromPickersWithinTheirLimits) {
  FTab->Init();
  SelectPlan("Plan A");
  FTab->Risks().Controls().HoldingPeriod->setValue(4);
  const TTradeDate start = FTab->Plan().Backtest.Start_Date;
  const TTradeDate historyEnd(20000);  // the catalogue's histories end there
  TTradeDate lo, hi;
  // Takes the limits and picks the first year the picker offers.
  auto pickFirstYear = [&](TDatePicker* d) {
    lo = d->DateMin();
    hi = d->DateMax();
    d->Years()->setCurrentIndex(0);
    d->OkButton()->click();
  };
  {
    orvtest::TOnModal<TDatePicker> pick(pickFirstYear);
    FTab->OnBacktestDateClick(false);
    ASSERT_EQ(pick.Runs(), 1);
  }
  EXPECT_EQ(lo, start + 56u);  // two weeks per week of the holding period
  EXPECT_EQ(hi, historyEnd);
  const TTradeDate end = FTab->Plan().Backtest.End_Date;
  EXPECT_EQ(FTab->Backtest().Controls().EndDate->text().toStdString(), end.AsDateString());
  EXPECT_LT(end, start + 400u);
  // ">|" goes back to the end of the history.
  FTab->Backtest().Controls().SelectEndDate->click();
  EXPECT_EQ(FTab->Plan().Backtest.End_Date, historyEnd);

  // The weighting set-up may not end after the validation start: the pick
  // of an early start date shows no overlap, "|<" moves the start behind it.
  FTab->Risks().Controls().Weighting.swSwitch->setChecked(true);
  FTab->Risks().Controls().Weighting.nbSetup->setValue(2);
  {
    orvtest::TOnModal<TDatePicker> pick([&](TDatePicker* d) {
      lo = d->DateMin();
      hi = d->DateMax();
      d->Years()->setCurrentIndex(d->Years()->count() - 1);  // late: overlaps
      d->OkButton()->click();
    });
    FTab->OnWeightingStartDateClick();
    ASSERT_EQ(pick.Runs(), 1);
  }
  // The weighting start picker ends 20000 − 56 − 56 − 7 = 19881 days in. Picking its last year
  // makes the set-up overlap the validation start, and the warning shows.
  EXPECT_EQ(hi.Days, historyEnd.Days - 4 * 2 * 7 - 56 - 7);
  EXPECT_TRUE(FTab->Backtest().Controls().StartDateError->isVisibleTo(FTab.get()));
  EXPECT_EQ(FTab->Backtest().Controls().StartDateError->text(),
            "Warning: overlap setup and validiation period");
  // "|<" moves the validation start to the weighting end date, which clears the overlap warning.
  FTab->Backtest().Controls().SelectStartDate->click();
  EXPECT_EQ(FTab->Plan().Backtest.Start_Date, FTab->Plan().Risks.WeightingEndDate());
  EXPECT_FALSE(FTab->Backtest().Controls().StartDateError->isVisibleTo(FTab.get()));
  // The start picker cannot open when the set-up ends too close to the end.
  FTab->Backtest().Controls().EndDate->setText(
      QString::fromStdString((FTab->Plan().Risks.WeightingEndDate() + 20u).AsDateString()));
  FTab->OnBacktestDateClick(true);
  EXPECT_EQ(FMessages,
            std::vector<std::string>{"Validation enddate too close to weighting enddate\n"});
}

// A minimum liquidity of 1 with 9 picks and 100,000 capital shows the warning. A minimum of 2
// clears it, but 4 picks (25,000 each) bring it back. The long position shows the capital with a
// thousands separator.
TEST_F(TabGameplanTest, LowTradingLiquidityWarning) {
  FTab->Init();
  auto values = FTab->Rules().Controls().ADTL->Values();
  values.SetMin(1);
  FTab->Rules().Controls().ADTL->SetValues(values);
  FTab->Risks().Controls().PFSize->setValue(9);
  FTab->Backtest().Controls().InitialCapital->setValue(100000);
  QLabel* warning = FTab->Backtest().Controls().InitialInvestmentWarning;
  EXPECT_TRUE(warning->isVisibleTo(FTab.get()));
  EXPECT_EQ(warning->text(), "Selected minimum trading liquidity is low");
  EXPECT_EQ(FTab->Backtest().Controls().LongPos->text(), "100,000");
  // Raising the minimum in its box (an edit of the rule) clears the warning.
  FTab->Rules().Controls().ADTL->MinEdit()->setValue(2);
  EXPECT_FALSE(warning->isVisibleTo(FTab.get()));
  FTab->Risks().Controls().PFSize->setValue(4);  // 25000 per pick
  EXPECT_TRUE(warning->isVisibleTo(FTab.get()));
}

// The current plan already exists, so the dialog asks with that title. A name that starts with "T:
// " is refused, and both the shown name and the database stay as they were. An empty answer stands
// for Cancel and stores nothing.
TEST_F(TabGameplanTest, SavingUnderATutorialNameIsRefused) {
  FTab->Init();
  SelectPlan("Plan A");
  FSaveAs = "T: Mine";
  EXPECT_FALSE(FTab->Save());
  EXPECT_EQ(FMessages, std::vector<std::string>{
                           "You cannot save a tutorial!\nTry saving under a different name."});
  EXPECT_EQ(FTab->Plan().Name, "Plan A");
  EXPECT_EQ(Db().GameplanID("T: Mine"), 0);
  EXPECT_EQ(FSaveTitles, std::vector<QString>{"Gameplan already exists"});
  // Cancel ends without storing anything either.
  FSaveAs.clear();
  EXPECT_FALSE(FTab->Save());
  EXPECT_EQ(PlanNames().size(), 2u);
}

// Three faults at once: no watch list, long-short without ranking, and an odd number of picks (9).
// The messages are grouped under their section headers. Because the run stops at the checks, no
// plan was handed over, no "(m)" copy was saved and no quotes were loaded.
TEST_F(TabGameplanTest, AFailingRunShowsItsMessagesUnderTheirHeadersAndStops) {
  StorePlan("Broken", [](TFGameplans& p) {
    p.Watchlist.id = 0;
    p.Risks.Trade = ttLongShort;
    p.Risks.PFSize = 9;
  });
  FTab->Init();
  SelectPlan("Broken");
  EXPECT_FALSE(FTab->Run());
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_EQ(FMessages[0],
            "Gameplan error:\n"
            "Watchlist details:\n"
            "No watchlist selected\n"
            "Risk reduction:\n"
            "If trade is long-short, trend-reversion/following must be selected\n"
            "If trade is long-short, sizing (#of picks) must be even\n"
            "\n"
            "Backtest will abort");
  // Nothing ran and nothing was auto-saved.
  EXPECT_TRUE(FRuns.empty());
  EXPECT_EQ(Db().GameplanID("Broken (m)"), 0);
  EXPECT_EQ(FQuotes->DataAvailable(), qdNone);
}

// A "T: " plan shows the "T: " broker that was saved with a dividend tax of 15, while the other
// plan shows the default broker. Running a changed tutorial is refused and the stored plan is
// reloaded, so the pick count returns to 12.
TEST_F(TabGameplanTest, ARunOfAChangedTutorialIsRefused) {
  StorePlan("T: SnP500");
  TFBroker example = TFBroker::Defaults();
  example.Name = "T: Broker2";
  example.DividendTax = 15;
  Db().BrokerSave(example, false);
  FTab->Init();
  SelectPlan("Plan A");
  EXPECT_EQ(FTab->Backtest().Controls().BrokerBox->title(), "Broker: <default>");
  SelectPlan("T: SnP500");
  // A tutorial plan shows its example broker.
  EXPECT_EQ(FTab->Backtest().Controls().BrokerBox->title(), "Broker: T: Broker2");
  EXPECT_EQ(FTab->Backtest().Controls().DividendTax->value(), 15);
  FTab->Risks().Controls().PFSize->setValue(10);
  EXPECT_FALSE(FTab->Run());
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_EQ(
      FMessages[0],
      "Gameplan error:\nYou cannot change a tutorial!\nTry saving under a different name first.\n"
      "\nBacktest will abort");
  // Reloaded silently: the stored plan is shown again.
  EXPECT_EQ(FTab->Risks().Controls().PFSize->value(), 12);
  EXPECT_TRUE(FRuns.empty());
}

// Saving "Plan B (m)" as "Plan B" deletes only "Plan B (m)"; "Plan A (m)" stays. The list shows
// the newest plan first.
TEST_F(TabGameplanTest, SaveDeletesOnlyItsOwnAutoSavedCopy) {
  StorePlan("Plan A (m)");
  StorePlan("Plan B (m)");
  FTab->Init();
  SelectPlan("Plan B (m)");
  FSaveAs = "Plan B";
  ASSERT_TRUE(FTab->Save());
  EXPECT_EQ(FSaveTitles, std::vector<QString>{"Gameplan already exists"});
  EXPECT_EQ(Db().GameplanID("Plan B (m)"), 0);
  EXPECT_GT(Db().GameplanID("Plan A (m)"), 0);  // another plan's copy stays
  EXPECT_EQ(FTab->PlanSelect()->currentText(), "Plan B");
  EXPECT_EQ(PlanNames().front(), "Plan B");  // newest first

  // Saved as a new name: the dialog asks for it, and the old copy is left alone.
  SelectPlan("Plan A");
  FSaveAs = "Plan C";
  FSaveTitles.clear();
  ASSERT_TRUE(FTab->Save());
  EXPECT_EQ(FSaveTitles, std::vector<QString>{"Gameplan already exists"});
  EXPECT_GT(Db().GameplanID("Plan C"), 0);
  EXPECT_GT(Db().GameplanID("Plan A (m)"), 0);
}

// An unchanged plan keeps its name. A changed one is stored with " (m)" added and selected.
// Changing that copy again keeps the single mark and overwrites it, so the list holds A, B and
// "Plan A (m)".
TEST_F(TabGameplanTest, AutoSaveMarksAChangedPlanAndKeepsAnUnchangedOne) {
  FTab->Init();
  SelectPlan("Plan A");
  FTab->GetControls();
  FTab->AutoSave();
  EXPECT_EQ(FTab->Plan().Name, "Plan A");
  EXPECT_EQ(PlanNames().size(), 2u);

  // As a run does it: the controls are read first.
  FTab->Risks().Controls().PFSize->setValue(20);
  FTab->GetControls();
  FTab->AutoSave();
  EXPECT_EQ(FTab->Plan().Name, "Plan A (m)");
  EXPECT_EQ(FTab->PlanSelect()->currentText(), "Plan A (m)");
  EXPECT_GT(Db().GameplanID("Plan A (m)"), 0);
  // Auto-saving the copy again does not stack marks.
  FTab->Risks().Controls().PFSize->setValue(22);
  FTab->GetControls();
  FTab->AutoSave();
  EXPECT_EQ(FTab->Plan().Name, "Plan A (m)");
  EXPECT_EQ(PlanNames().size(), 3u);
}

// The first confirmation answers Cancel and nothing is deleted. The second deletes. The selection
// keeps its index, clamped to the last entry, and the plan shown is the one at that index.
TEST_F(TabGameplanTest, DeleteAsksAndKeepsThePosition) {
  StorePlan("Plan C");
  FTab->Init();
  std::vector<std::string> asked;
  FTab->OnConfirm = [&](const std::string& AText) {
    asked.push_back(AText);
    return asked.size() > 1;  // Cancel first, then OK
  };
  SelectPlan("Plan B");
  const int position = FTab->PlanSelect()->currentIndex();
  EXPECT_FALSE(FTab->Delete());
  EXPECT_GT(Db().GameplanID("Plan B"), 0);
  EXPECT_TRUE(FTab->Delete());
  EXPECT_EQ(asked.back(), "Are you sure to delete \"Plan B\"?");
  EXPECT_EQ(Db().GameplanID("Plan B"), 0);
  EXPECT_EQ(FTab->PlanSelect()->currentIndex(),
            std::min(position, FTab->PlanSelect()->count() - 1));
  EXPECT_EQ(FTab->Plan().Name, FTab->PlanSelect()->currentText().toStdString());
}

// Each section gets one change, and GetControls must carry each into the plan: the fall-or-climb
// index 1 means climbers (Fallers false), and the limit of 0.35 is stored as a threshold of 35.
// After Save the tab is unchanged. Leaving and coming back must show the stored values again.
TEST_F(TabGameplanTest, ControlChangesRoundTripThroughTheStoredPlan) {
  FTab->Init();
  SelectPlan("Plan A");
  TTABGameplan& t = *FTab;
  t.Rules().Controls().Ranking.Select->setChecked(true);
  t.Rules().Controls().Ranking.SelectFallOrClimb->setCurrentIndex(1);
  t.Rules().Controls().Ranking.SelectLong->setChecked(true);
  t.Rules().Controls().Ranking.Long->setValue(12);
  t.Rules().Controls().ADTL->MinEdit()->setValue(3.25);
  t.Rules().Controls().Trend->SetSelected(true);
  t.Rules().Controls().WeeksInTrend->setValue(26);
  t.Risks().Controls().PFSize->setValue(10);
  t.Risks().Controls().HoldingPeriod->setValue(4);
  t.Risks().Controls().Trade->setCurrentIndex(ttLongShort);
  t.Risks().Controls().Longevity.Select->setChecked(true);
  t.Risks().Controls().Longevity.Weeks->setValue(104);
  t.Risks().Controls().Weighting.nbLimit->setValue(0.35);
  t.Backtest().Controls().InitialCapital->setValue(123455);
  t.Backtest().Controls().cbBenchMark->setCurrentIndex(tbDJIA);
  t.Watchlist().Controls().rbGWL->setChecked(true);
  t.GetControls();
  const TFGameplans edited = t.Plan();
  EXPECT_TRUE(edited.Rules.SurvivalTurns.IsSelected);
  EXPECT_FALSE(edited.Rules.SurvivalTurns.Fallers);
  EXPECT_EQ(edited.Rules.SurvivalTurns.Long, 12);
  EXPECT_FLOAT_EQ(edited.Rules.ADTL.FMin, 3.25f);
  EXPECT_TRUE(edited.Rules.TREND.IsSelected);
  EXPECT_EQ(edited.Rules.WeeksInTrend, 26);
  EXPECT_EQ(edited.Risks.HoldingPeriodWeeks, 4);
  EXPECT_EQ(edited.Risks.Trade, ttLongShort);
  EXPECT_EQ(edited.Risks.Longevity.Weeks, 104);
  EXPECT_EQ(edited.Risks.Weighting.Threshold, 35);
  EXPECT_EQ(edited.Backtest.InitialCapital, 123455);
  EXPECT_EQ(edited.Backtest.Benchmark, tbDJIA);
  EXPECT_TRUE(edited.Watchlist.GWLSelected);
  EXPECT_TRUE(t.Changed());

  FSaveAs = "Plan A";
  ASSERT_TRUE(t.Save());
  EXPECT_FALSE(t.Changed());
  // Another plan in between, then back: the controls show the stored values.
  SelectPlan("Plan B");
  EXPECT_EQ(t.Risks().Controls().PFSize->value(), 12);
  SelectPlan("Plan A");
  EXPECT_EQ(t.Risks().Controls().PFSize->value(), 10);
  EXPECT_EQ(t.Risks().Controls().Trade->currentIndex(), ttLongShort);
  EXPECT_DOUBLE_EQ(t.Rules().Controls().ADTL->Min(), 3.25);
  EXPECT_TRUE(t.Rules().Controls().WeeksInTrendRow->isVisibleTo(&t));
  EXPECT_TRUE(t.Rules().Controls().Ranking.Long->isVisibleTo(&t));
  EXPECT_TRUE(t.Watchlist().Controls().rbGWL->isChecked());
  EXPECT_FALSE(t.Watchlist().Controls().cbSelect->isEnabled());
  EXPECT_EQ(t.Watchlist().Controls().edWatchlist->text(), "General watchlist");
  t.GetControls();
  // IsSame also takes the database's sector, exchange and security counts.
  EXPECT_TRUE(
      t.Plan().IsSame(edited, Db().SectorCount(), Db().StockExchangeCount(), Db().SecurityCount()));
}

// The box shows 2.345678 at two decimals as 2.35. This alone is no change, and GetControls keeps
// the stored value.
TEST_F(TabGameplanTest, AValueThatOnlyRoundsInItsBoxIsNoChange) {
  StorePlan("Fine", [](TFGameplans& p) { p.Rules.ADTL.SetMin(2.345678f); });
  FTab->Init();
  SelectPlan("Fine");
  EXPECT_DOUBLE_EQ(FTab->Rules().Controls().ADTL->Min(), 2.35);
  EXPECT_FALSE(FTab->Changed());
  FTab->GetControls();
  EXPECT_FLOAT_EQ(FTab->Plan().Rules.ADTL.FMin, 2.345678f);
}

// The stored rules turn into zero bytes and the risks into NULL. Init selects the newest plan
// without a message, and only a later selection warns, once, naming each part that fell back to
// its defaults. The pick count shows the default 12, not the stored 20, while the intact
// watch-list part still shows Tech.
TEST_F(TabGameplanTest, APlanWithDamagedPartsLoadsTheirDefaultsAndWarnsOnce) {
  StorePlan("Damaged", [](TFGameplans& p) { p.Risks.PFSize = 20; });
  Db().ExecSQL("UPDATE Gameplans SET Rules=zeroblob(131), Risks=NULL WHERE Name='Damaged';");
  FTab->Init();
  EXPECT_EQ(FTab->PlanSelect()->currentText(), "Damaged");  // the newest
  EXPECT_TRUE(FMessages.empty());                           // entering the tab loads silently
  SelectPlan("Plan A");
  SelectPlan("Damaged");
  EXPECT_EQ(FMessages, std::vector<std::string>{
                           "Warning:\n  Rules defaults loaded\n  Risks defaults loaded\n"});
  EXPECT_EQ(FTab->Risks().Controls().PFSize->value(), 12);
  EXPECT_EQ(FTab->Watchlist().Controls().cbSelect->currentText(), "Tech");
}

// Deleting the stored row makes the shown plan differ from what the database holds, which counts
// as a change.
TEST_F(TabGameplanTest, APlanRowThatIsGoneCountsAsChanged) {
  FTab->Init();
  SelectPlan("Plan A");
  EXPECT_FALSE(FTab->Changed());
  Db().GameplanDelete("Plan A");
  EXPECT_TRUE(FTab->Changed());
}

// The Tech list has four members: two active, one not active and one without data. Filtering turns
// on the warning, and choosing Banks changes the plan's list id and the shown size.
TEST_F(TabGameplanTest, WatchlistPartShowsTheSelectedListAndItsFilteredSize) {
  FTab->Init();
  SelectPlan("Plan A");
  const auto& w = FTab->Watchlist().Controls();
  EXPECT_EQ(w.cbSelect->currentText(), "Tech");
  EXPECT_EQ(w.edWatchlist->text(), "Tech");
  EXPECT_EQ(w.nbWLSize->value(), 4);
  EXPECT_EQ(w.nbActive->value(), 2);
  EXPECT_EQ(w.nbNotActive->value(), 1);
  EXPECT_EQ(w.nbNoData->value(), 1);
  EXPECT_EQ(w.nbWLSizeFiltered->value(), Db().WatchlistSize(FTab->Plan().Watchlist));
  EXPECT_FALSE(w.rrFilterWarning->isVisibleTo(FTab.get()));
  w.cbNotActive->setChecked(true);
  EXPECT_TRUE(FTab->Plan().Watchlist.IncludeNotActive);
  w.cbFilters->setChecked(true);
  EXPECT_TRUE(w.rrFilterWarning->isVisibleTo(FTab.get()));
  w.cbSelect->setCurrentIndex(w.cbSelect->findText("Banks"));
  EXPECT_EQ(FTab->Plan().Watchlist.id, FBanks);
  EXPECT_EQ(w.edWatchlist->text(), "Banks");
  EXPECT_EQ(w.nbWLSize->value(), 2);
}

// A run on stored quotes: loaded behind the progress window, auto-saved,
// then handed to the performance tab.
class TabGameplanRunTest : public TabGameplanTest {
 protected:
  // Three stocks with the same 120 prices, cycling from 10 to 16. The quotes manager is
  // initialized again after they are written.
  void SetUp() override {
    TabGameplanTest::SetUp();
    std::vector<double> prices;
    for (int i = 0; i < 120; ++i) prices.push_back(10 + (i % 7));
    orvtest::WriteQuotes(
        Db(),
        {orvtest::Stock("MSFT", 1200, prices), orvtest::Stock("AAPL", 1200, prices),
         orvtest::Stock("ORCL", 1200, prices)},
        1320);
    FQuotes->Initialize(&Db());
  }
};

// A successful run calls OnStopReaders once, loads the quotes, auto-saves the changed plan as
// "Runner (m)" and hands over that copy with 2 picks.
TEST_F(TabGameplanRunTest, ARunLoadsTheQuotesAutoSavesAndEndsOnThePerformanceTab) {
  StorePlan("Runner");
  FTab->Init();
  SelectPlan("Runner");
  int stops = 0;
  FTab->OnStopReaders = [&] { ++stops; };
  FTab->Risks().Controls().PFSize->setValue(2);
  ASSERT_TRUE(FTab->Run()) << (FMessages.empty() ? "" : FMessages[0]);
  EXPECT_TRUE(FMessages.empty());
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(FQuotes->DataAvailable(), qdNormal);
  ASSERT_EQ(FRuns.size(), 1u);
  EXPECT_EQ(FRuns[0].Name, "Runner (m)");
  EXPECT_EQ(FRuns[0].Risks.PFSize, 2);
  EXPECT_GT(Db().GameplanID("Runner (m)"), 0);
  EXPECT_EQ(FTab->PlanSelect()->currentText(), "Runner (m)");

  // The performance tab's error ends the run with it.
  FTab->OnRunPerformance = [](const TFGameplans&) { return std::string("No portfolios"); };
  EXPECT_FALSE(FTab->Run());
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_EQ(FMessages[0], "Gameplan error:\nNo portfolios\n\nBacktest will abort");
}

// A collection that backed up the quote tables and was stopped: the plan's
// checks would read the emptied tables, so the run is refused first.
TEST_F(TabGameplanRunTest, ARunDuringAnUnfinishedCollectionIsRefusedBeforeAnyCheck) {
  StorePlan("Runner");
  FTab->Init();
  SelectPlan("Runner");
  FTab->Risks().Controls().PFSize->setValue(2);
  // A backup of the quote tables stands for an unfinished collection. The run is refused with that
  // one message before any plan check runs, so nothing is handed over or auto-saved.
  ASSERT_TRUE(Db().QuotesBackupCreate());
  EXPECT_FALSE(FTab->Run());
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_EQ(FMessages[0],
            "Gameplan error:\n"
            "A data collection is running or was interrupted: finish it first (orvandel-cli "
            "update DB, or Update in the window)\n"
            "\n"
            "Backtest will abort");
  EXPECT_TRUE(FRuns.empty());
  EXPECT_EQ(Db().GameplanID("Runner (m)"), 0);
}

}  // namespace
