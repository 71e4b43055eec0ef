/*
 * Game-plan tab: binds one TFGameplans (FPlan) to five section panels, keeps the plan and the
 * controls in step, and saves, deletes, runs and sweeps plans. SetControls writes FPlan into the
 * panels while FUpdating is set, so the handlers it triggers mostly ignore the echo; GetControls
 * reads the panels back. Handlers change one part of FPlan and refresh the labels and warnings
 * derived from it. FSuppressSetControls keeps the plan combo from loading a plan while its list is
 * refilled. A run goes through PrepareRun (database and plan checks, stopping reader threads,
 * loading quotes), then AutoSave, then OnRunPerformance; the sweep dialog reuses PrepareRun and
 * can load a variant back. Messages, confirmations and the save-as prompt can be replaced by
 * callbacks.
 */
#include "editors/TabGameplan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "core/ActiveThreadList.h"
#include "editors/DatePicker.h"
#include "editors/EditWatchlist.h"
#include "editors/Expander.h"
#include "editors/KovoSelectRange.h"
#include "editors/SaveAsDlg.h"
#include "editors/SweepDialog.h"
#include "engine/Account.h"
#include "engine/GameplanEditRules.h"
#include "engine/GameplanStore.h"
#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "engine/Tutorials.h"
#include "engine/ui/LoadQuotes.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// Reads back the date a picker has written into a read-only edit.
TTradeDate ParseDateEdit(const QLineEdit* AEdit) {
  return TTradeDate::DateStringToDate(AEdit->text().toStdString(), ' ');
}

// Opens the date pickers on a click into a read-only date edit.
class TClickFilter : public QObject {
 public:
  TClickFilter(QObject* AParent, std::function<void()> AOnClick)
      : QObject(AParent), FOnClick(std::move(AOnClick)) {}

 protected:
  // The release is consumed, so the edit never handles it, and the callback runs from the event
  // loop after the click has finished.
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::MouseButtonRelease) {
      QTimer::singleShot(0, this, [this] { FOnClick(); });
      return true;
    }
    return QObject::eventFilter(AObject, AEvent);
  }

 private:
  std::function<void()> FOnClick;
};

}  // namespace

// The panels exist before CreateControls, which places their widgets. Each expander's open state
// comes from a GUIOptions bit. FPlan holds defaults until Init loads a stored plan.
TTABGameplan::TTABGameplan(TPMDatabase& ADb, TQuotesManager& AQuotes, QWidget* AParent)
    : QWidget(AParent),
      FDb(ADb),
      FQuotes(AQuotes),
      FWatchlist(std::make_unique<TGPWatchlistPanel>(ADb)),
      FRules(std::make_unique<TGPRulesPanel>()),
      FRisks(std::make_unique<TGPRisksPanel>()),
      FBacktest(std::make_unique<TGPBacktestPanel>()),
      FSummary(std::make_unique<TGPStocksSummaryPanel>()) {
  setObjectName("TabGameplan");
  CreateControls();
  BindExpander(FRules->Expander(), BitRules);
  BindExpander(FRisks->Expander(), BitRisks);
  BindExpander(FWatchlist->Details(), BitWatchlist);
  BindExpander(FWatchlist->Screener(), BitScreener);
  BindExpander(FBacktest->Expander(), BitBacktest);
  BindExpander(FSummary->Expander(), BitSummary);
  WireHandlers();
  FPlan = TFGameplans::Defaults(TTradeDate());
}

// The unique_ptr panels are destroyed only after this body, so they outlive the widgets they refer
// to.
TTABGameplan::~TTABGameplan() {
  // The controls go while the sections that point at them are still there.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TTABGameplan::CreateControls() {
  auto* outer = new QVBoxLayout(this);

  auto* header = new QHBoxLayout;
  auto* caption = new QLabel("Game plan:");
  caption->setTextFormat(Qt::PlainText);
  header->addWidget(caption);
  FPlanSelect = new QComboBox;
  FPlanSelect->setObjectName("PlanSelect");
  FPlanSelect->setMinimumWidth(260);
  header->addWidget(FPlanSelect);
  FSaveButton = new QPushButton("Save");
  FDeleteButton = new QPushButton("Delete");
  FRunButton = new QPushButton("Run");
  FURLButton = new QPushButton("make URL");
  FURLButton->hide();
  // The URL button is laid out but stays hidden.
  for (QPushButton* b : {FSaveButton, FDeleteButton, FRunButton, FURLButton}) header->addWidget(b);
  header->addSpacing(16);
  FBacktest->AddPeriodTo(header);
  header->addStretch();
  FWatchlist->AddHeaderTo(header);
  outer->addLayout(header);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  auto* columns = new QHBoxLayout(body);
  auto* col1 = new QVBoxLayout;
  auto* col2 = new QVBoxLayout;
  auto* col3 = new QVBoxLayout;
  // Stretch 3:4:3: of 1000 px spare width the columns get about 300, 400 and 300.
  columns->addLayout(col1, 3);
  columns->addLayout(col2, 4);
  columns->addLayout(col3, 3);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  col1->addWidget(FWatchlist->Details());
  col1->addWidget(FWatchlist->Screener());
  col1->addStretch();
  col2->addWidget(FRules->Expander());
  col2->addWidget(FRisks->Expander());
  col2->addStretch();
  FSweepButton = new QPushButton(QString::fromUtf8("Sweep…"));
  FSweepButton->setObjectName("btnSweep");
  FSweepButton->setToolTip("Run many variants of this plan and compare them in a heat map");
  auto* sweepRow = new QHBoxLayout;
  sweepRow->addWidget(FSweepButton);
  sweepRow->addStretch();
  // The sweep button sits inside the back-test section, under its own content.
  FBacktest->Content()->addLayout(sweepRow);
  col3->addWidget(FBacktest->Expander());
  col3->addWidget(FSummary->Expander());
  col3->addStretch();
}

void TTABGameplan::BindExpander(TExpander* AExpander, int ABit) {
  // The bit index selects this section's open flag; every toggle writes it back at once.
  AExpander->SetExpanded(FDb.SettingsUI().GUIOptions.GetIndex(ABit));
  AExpander->OnExpandedChange = [this, ABit](bool AOn) {
    FDb.SettingsUI().GUIOptions.SetIndex(ABit, AOn);
  };
}

void TTABGameplan::WireHandlers() {
  connect(FSaveButton, &QPushButton::clicked, this, [this] { Save(); });
  connect(FDeleteButton, &QPushButton::clicked, this, [this] { Delete(); });
  connect(FSweepButton, &QPushButton::clicked, this, [this] { OpenSweep(); });
  connect(FRunButton, &QPushButton::clicked, this, [this] {
    // OnRunSucceeded fires only when Run returned true.
    if (Run() && OnRunSucceeded) OnRunSucceeded();
  });
  connect(FPlanSelect, &QComboBox::currentIndexChanged, this, [this] {
    // Picking a plan in the combo loads it with warnings shown, unless the list is being refilled.
    if (!FSuppressSetControls) Load(false);
  });

  // Watch list
  const TGPWatchlistControls& wl = FWatchlist->Controls();
  connect(wl.cbSelect, &QComboBox::currentIndexChanged, this,
          [this] { OnSelectWatchlistChange(); });
  connect(wl.rbWL, &QRadioButton::toggled, this, [this] { OnRBWLChange(); });
  FWatchlist->OnFilterChange = [this] {
    // Filter edits recount the watch list unless the controls are being filled.
    if (!FUpdating) UpdateFilteredWatchlistSize();
  };
  connect(wl.btnWLEdit, &QPushButton::clicked, this, [this] { OnWLEditClick(); });

  // Rules and ranking
  const TGPScreeningControls& rules = FRules->Controls();
  rules.ADTL->OnMinMaxChange = [this] {
    if (!FUpdating) SetWarningADTLInitialCapital();
  };
  rules.MAR->OnSelectChange = [this] { OnMARSwitch(); };
  connect(rules.Ranking.Select, &QCheckBox::toggled, this, [this] { OnRankingSelectSwitch(); });

  // Risks
  const TGPRiskControls& risks = FRisks->Controls();
  const TGPWorstRunControls& worst = FBacktest->WorstRun();
  connect(risks.Trade, &QComboBox::currentIndexChanged, this, [this] { OnSelectTradeChange(); });
  connect(risks.HoldingPeriod, &QSpinBox::valueChanged, this, [this] { OnHPChange(false); });
  connect(risks.HoldingFinite, &QRadioButton::toggled, this, [this] { OnHPChange(true); });
  connect(risks.Weighting.swSwitch, &QCheckBox::toggled, this, [this] { OnWeightingSwitch(); });
  connect(risks.Weighting.nbSetup, &QSpinBox::valueChanged, this, [this](int AValue) {
    // While the controls are filled the plan already holds this value.
    if (FUpdating) return;
    FPlan.Risks.Weighting.LearningPeriodHPs = AValue;
    UpdateWeightingEnddate();
  });
  // Both criterion combos share one handler, which keeps them showing the same value.
  for (QComboBox* list : {risks.Weighting.cbCriterion, worst.cbCriterion})
    connect(list, &QComboBox::currentIndexChanged, this,
            [this, list] { OnOptimizeCriterionChange(list); });
  connect(risks.Weighting.btnAutoSelect, &QPushButton::clicked, this,
          [this] { OnWeightingAutoselectClick(); });
  // The filters have the tab as parent and are deleted with it.
  risks.Weighting.edStartDate->installEventFilter(
      new TClickFilter(this, [this] { OnWeightingStartDateClick(); }));

  // Back test
  const TGPBacktestControls& bt = FBacktest->Controls();
  bt.StartDate->installEventFilter(new TClickFilter(this, [this] { OnBacktestDateClick(true); }));
  bt.EndDate->installEventFilter(new TClickFilter(this, [this] { OnBacktestDateClick(false); }));
  connect(bt.SelectStartDate, &QPushButton::clicked, this, [this] { OnBacktestStartdateClick(); });
  connect(bt.SelectEndDate, &QPushButton::clicked, this, [this] { OnBacktestEnddateClick(); });
  connect(bt.InitialCapital, &QDoubleSpinBox::valueChanged, this,
          [this] { UpdateInitialInvestment(); });
  connect(risks.PFSize, &QSpinBox::valueChanged, this, [this] { UpdateInitialInvestment(); });
  connect(risks.HedgeRatio, &QDoubleSpinBox::valueChanged, this,
          [this] { UpdateInitialInvestment(); });
  // Stored straight into the plan; UpdateWorstrunControls then enables or disables the criterion
  // combo and refreshes the warning.
  connect(worst.swSelect, &QCheckBox::toggled, this, [this](bool AOn) {
    FPlan.WorstRun.IsSelected = AOn;
    UpdateWorstrunControls();
  });
}

// ---------------------------------------------------------------- messages

void TTABGameplan::ShowMessage(TMessageKind AKind, const std::string& AText) {
  // A set OnMessage replaces the box entirely.
  if (OnMessage) {
    OnMessage(AKind, AText);
    return;
  }
  // Plain text keeps plan names and error texts from being read as rich text.
  QMessageBox box(AKind == mkError ? QMessageBox::Critical : QMessageBox::Warning,
                  AKind == mkError ? "Error" : "Warning", QString::fromStdString(AText),
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TTABGameplan::ShowLater(TMessageKind AKind, const std::string& AText) {
  // AText is captured by copy, so the message box opens after the current handler has returned,
  // for instance after a refused control has been set back.
  QTimer::singleShot(0, this, [this, AKind, AText] { ShowMessage(AKind, AText); });
}

bool TTABGameplan::Confirm(const std::string& AText) {
  if (OnConfirm) return OnConfirm(AText);
  QMessageBox box(QMessageBox::Question, "Confirm", QString::fromStdString(AText),
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Ok;
}

// Returns true when something was shown. {"a", "b"} shows "Gameplan error:\na\nb".
bool TTABGameplan::ReportError(const TErrorList& AErrors) {
  if (AErrors.empty()) return false;
  std::string text = "Gameplan error:";
  for (const std::string& line : AErrors) text += "\n" + line;
  ShowMessage(mkError, text);
  return true;
}

void TTABGameplan::HistoryPeriod(TTradeDate& AStart, TTradeDate& AEnd) {
  // Both start as empty dates, so anything QuotesHistoryPeriod leaves unset stays empty.
  AStart = AEnd = TTradeDate();
  FDb.QuotesHistoryPeriod(AStart, AEnd);
}

void TTABGameplan::ApplyTutorialEndDate(TFGameplans& APlan) {
  // The last date of the loaded quotes, else of the stored history.
  TTutorials::SetBacktestEndDate(FDb, APlan);
}

// ---------------------------------------------------------------- lists

void TTABGameplan::FillPlanList(const std::string& ASelect) {
  // The previous suppression is restored rather than cleared, so a caller that had set it keeps
  // it.
  const bool suppressed = FSuppressSetControls;
  FSuppressSetControls = true;
  TStringNumberList items;
  FDb.GetNames(items, TDBTables::dtGameplans, "Date DESC");
  FPlanSelect->clear();
  for (int i = 0; i < items.Count(); ++i)
    FPlanSelect->addItem(QString::fromStdString(items.Strings(i)), items.Numbers(i));
  const int index = FPlanSelect->findText(QString::fromStdString(ASelect));
  // Selects ASelect; if it is not listed, the newest plan; with no plans, nothing (-1).
  FPlanSelect->setCurrentIndex(index >= 0 ? index : (FPlanSelect->count() > 0 ? 0 : -1));
  FSuppressSetControls = suppressed;
}

void TTABGameplan::SelectPlanName(const std::string& AName) {
  const bool suppressed = FSuppressSetControls;
  FSuppressSetControls = true;
  // An unknown name gives -1 and clears the selection.
  FPlanSelect->setCurrentIndex(FPlanSelect->findText(QString::fromStdString(AName)));
  FSuppressSetControls = suppressed;
}

void TTABGameplan::FillWatchlistList() {
  // The refill changes the watch-list controls, and FUpdating keeps their handlers from recounting
  // or reading half-filled controls.
  const bool updating = FUpdating;
  FUpdating = true;
  FWatchlist->FillList();
  FUpdating = updating;
}

// ---------------------------------------------------------------- loading

void TTABGameplan::Init() {
  // No plan may load while the list is built; Load(true) at the end loads the selected plan once,
  // silently.
  FSuppressSetControls = true;
  TStringNumberList items;
  FDb.GetNames(items, TDBTables::dtGameplans);
  // With no stored plan, a default plan ending on the last history date is saved and made current.
  if (items.Count() == 0) {
    TTradeDate start, end;
    HistoryPeriod(start, end);
    TFGameplans defaults = TFGameplans::Defaults(end);
    GameplanSave(FDb, defaults, true);
    FPlan = defaults;
  }
  FillPlanList(FPlan.Name);
  FillWatchlistList();
  FSuppressSetControls = false;
  Load(true);
}

void TTABGameplan::Load(bool ASilent) {
  // Key 0 is passed when no plan is selected.
  const int id = FPlanSelect->currentIndex() >= 0 ? FPlanSelect->currentData().toInt() : 0;
  std::string warning;
  GameplanLoad(FDb, FPlan, id, warning);
  FPlan.WatchlistName = FDb.WatchlistName(FPlan.Watchlist.id);
  // Applied after loading, so a tutorial plan ends on the current data.
  ApplyTutorialEndDate(FPlan);
  SetControls();
  if (!ASilent && !warning.empty()) ShowMessage(mkWarning, warning);
}

void TTABGameplan::SetControls() {
  if (FSuppressSetControls) return;
  FUpdating = true;
  // Section by section, in this order: a control's handlers read the
  // sections filled before it.
  SetControlsWatchlist();
  // Rules and back test come before the broker, and the broker before risks, because the handlers
  // that fire read what was filled earlier.
  FRules->SetControls(FPlan.Rules);
  FBacktest->SetControls(FPlan.Backtest);
  UpdateBrokerSettings();
  FRisks->SetControls(FPlan.Risks);
  // FPreviousTrade is the value a refused hedged trade is set back to.
  FPreviousTrade = FPlan.Risks.Trade;
  FBacktest->Controls().SelectStartDate->setVisible(FPlan.Risks.Weighting.IsSelected);
  FBacktest->SetWorstRun(FPlan.WorstRun);
  // With false, the trade is only shown in the sections; FPlan is not written.
  OnSelectTradeChange(false);
  // FUpdating is cleared first because UpdateInitialInvestment returns early while it is set.
  FUpdating = false;
  SetWarningWorstRun();
  UpdateInitialInvestment();
  UpdateWeightingEnddate();
  UpdateWorstrunControls();
}

void TTABGameplan::GetControls() {
  // With nothing selected, the plan keeps its previous name and key.
  if (FPlanSelect->currentIndex() >= 0) {
    FPlan.Name = FPlanSelect->currentText().toStdString();
    FPlan.idGameplan = FPlanSelect->currentData().toInt();
  }
  GetControlsWatchlist();
  FRules->GetControls(FPlan.Rules);
  FRisks->GetControls(FPlan.Risks);
  // Shows the trade just read from the risk controls across the sections.
  OnSelectTradeChange(false);
  FBacktest->GetControls(FPlan.Backtest);
  FBacktest->GetWorstRun(FPlan.WorstRun);
  // The plan stores whether a worst-run warning was shown.
  FPlan.WorstRun.Warning = SetWarningWorstRun();
}

// ---------------------------------------------------------------- watch list

void TTABGameplan::GetControlsWatchlist() {
  // Skipped while FUpdating is set, so half-filled watch-list controls never overwrite
  // FPlan.Watchlist.
  if (FUpdating) return;
  FWatchlist->GetControls(FPlan);
}

void TTABGameplan::SetControlsWatchlist() {
  const bool updating = FUpdating;
  FUpdating = true;
  FWatchlist->SetControls(FPlan.Watchlist);
  FUpdating = updating;
  // Runs with the caller's FUpdating restored, so the summary is recounted from the controls just
  // set.
  UpdateWatchlistSummary();
}

void TTABGameplan::UpdateFilteredWatchlistSize() {
  // While the controls are filled, the plan's own watch-list part is counted.
  GetControlsWatchlist();
  FWatchlist->ShowSize(FDb.WatchlistSize(FPlan.Watchlist));
}

void TTABGameplan::UpdateWatchlistSummary() {
  UpdateFilteredWatchlistSize();
  const TGPWatchlist& wl = FPlan.Watchlist;
  // The general watch list uses its fixed key; key 0 skips the summary query and shows the
  // zero-filled summary.
  const int id = wl.GWLSelected ? GeneralWatchlistID : wl.id;
  TWatchlistSummary summary{};
  if (id != 0) FDb.WatchlistSummary(summary, id);
  FWatchlist->ShowSummary(wl.GWLSelected ? QString(GeneralWatchlistName)
                                         : QString::fromStdString(FDb.WatchlistName(id)),
                          summary);
}

void TTABGameplan::OnSelectWatchlistChange() {
  if (FUpdating) return;
  // Reads the new choice into the plan and fills the controls from it again, which refreshes size
  // and summary.
  GetControlsWatchlist();
  SetControlsWatchlist();
}

void TTABGameplan::OnRBWLChange() {
  const TGPWatchlistControls& wl = FWatchlist->Controls();
  // The list combo is usable only while a single watch list, not the general one, is chosen.
  wl.cbSelect->setEnabled(wl.rbWL->isChecked());
  FPlan.Watchlist.GWLSelected = wl.rbGWL->isChecked();
  if (!FUpdating) UpdateWatchlistSummary();
}

void TTABGameplan::OnWLEditClick() {
  // The name is taken before GetControls reads the controls into the plan.
  std::string name = FWatchlist->Controls().cbSelect->currentText().toStdString();
  GetControls();
  const bool stored = TdlgEditWatchlist::Execute(FDb, name, this);
  if (stored) {
    FillWatchlistList();
    // After the dialog has stored a list, the list is refilled and the plan takes the key looked
    // up by that name.
    FPlan.Watchlist.id = FDb.WatchlistID(name);
  }
  SetControls();
}

void TTABGameplan::UpdateStocksSummary() {
  TWatchlistSummary summary{};
  FDb.WatchlistSummary(summary, GeneralWatchlistID);
  FSummary->Show(summary);
}

// ---------------------------------------------------------------- rules and ranking

void TTABGameplan::OnMARSwitch() {
  // Turning MAR on is refused while the QuotesMAR setting is off; switching it off always passes.
  if (FUpdating || !FRules->Controls().MAR->IsSelected() || FDb.Settings().QuotesMAR) return;
  FRules->RefuseMAR();
  ShowLater(mkError, "This setting will be available only after next data collection!");
}

void TTABGameplan::OnRankingSelectSwitch() {
  const TRankingControls& r = FRules->Controls().Ranking;
  // Ranking cannot be switched off while the trade is hedged; the check box is kept on and the
  // error shows afterwards.
  if (!FUpdating && !r.Select->isChecked() && FRisks->Trade() == ttLongShort) {
    FRules->KeepRanking();
    ShowLater(mkError, "Trade cannot be hedged with ranking disabled!");
  }
  r.SwitchLayout->setEnabled(r.Select->isChecked());
  if (!FUpdating) FPlan.Rules.SurvivalTurns.IsSelected = r.Select->isChecked();
}

// ---------------------------------------------------------------- risks

void TTABGameplan::OnSelectTradeChange(bool AFromUser) {
  int trade = FRisks->Trade();
  // Choosing a hedged trade without ranking puts back FPreviousTrade without a new signal and
  // reports it.
  if (AFromUser && !FUpdating && trade == ttLongShort &&
      !FRules->Controls().Ranking.Select->isChecked()) {
    trade = FPreviousTrade;
    FRisks->SetTradeQuietly(trade);
    ShowLater(mkError, "If trade=hedged, \"Ranking\" must be enabled!");
  }
  FRisks->ShowTrade(static_cast<TTrade>(trade));
  FBacktest->ShowTrade(static_cast<TTrade>(trade));
  // Adaptive stock counting is offered only for trades that are not hedged.
  FRules->Controls().Ranking.AdaptiveStockCounting->setVisible(trade != ttLongShort);
  // Only a change made by the user is stored, remembered as the new fallback and recalculated.
  if (AFromUser && !FUpdating) {
    FPlan.Risks.Trade = static_cast<TTrade>(trade);
    FPreviousTrade = trade;
    UpdateInitialInvestment();
  }
}

void TTABGameplan::OnHPChange(bool AFromFiniteRadio) {
  if (FUpdating) return;
  const TGPRiskControls& c = FRisks->Controls();
  TGPRisks& risks = FPlan.Risks;
  // An infinite holding period is refused while optimal weighting is on; the finite radio is kept
  // checked.
  if (AFromFiniteRadio && c.HoldingInfinite->isChecked() && c.Weighting.swSwitch->isChecked()) {
    FRisks->KeepFiniteHolding();
    ShowLater(mkError,
              "A finite holding period is required in combination with\n"
              "-\"Optimal weighting\"\n");
    return;
  }
  risks.HoldingInfinite = !c.HoldingFinite->isChecked();
  risks.HoldingPeriodWeeks = c.HoldingPeriod->value();
  UpdateWeightingEnddate();
  SetWarningWorstRun();
  // The week count can be edited only for a finite holding period.
  c.HoldingPeriod->setEnabled(!risks.HoldingInfinite);
}

void TTABGameplan::OnWeightingSwitch() {
  const TGPRiskControls& c = FRisks->Controls();
  const TGPWeightingControls& w = c.Weighting;
  QPushButton* selectStart = FBacktest->Controls().SelectStartDate;
  // Shown or hidden even while the controls are filled, so a loaded plan gets the right button.
  selectStart->setVisible(w.swSwitch->isChecked());
  if (FUpdating) return;
  // Weighting needs a finite holding period, so turning it on with an infinite one is undone.
  if (w.swSwitch->isChecked() && c.HoldingInfinite->isChecked()) {
    FRisks->RefuseWeighting();
    selectStart->setVisible(false);
    ShowLater(mkError,
              "A finite holding period is required in combination with\nOptimal weighting");
  }
  FPlan.Risks.Weighting.IsSelected = w.swSwitch->isChecked();
  FPlan.Risks.Weighting.LearningPeriodHPs = w.nbSetup->value();
  w.SwitchLayout->setEnabled(w.swSwitch->isChecked());
  UpdateWeightingEnddate();
  UpdateWorstrunControls();
}

void TTABGameplan::OnOptimizeCriterionChange(QComboBox* AList) {
  if (FUpdating) return;
  // A disabled combo, or one with no selection, leaves the plan's criterion unchanged. The combo
  // index is cast to TOptimizeCriterion, so the list order must match the enum.
  if (AList->isEnabled() && AList->currentIndex() >= 0)
    FPlan.Risks.Weighting.Criterion = static_cast<TOptimizeCriterion>(AList->currentIndex());
  const int criterion = FPlan.Risks.Weighting.Criterion;
  // The weighting's and the worst run's objective are one setting.
  for (QComboBox* list :
       {FRisks->Controls().Weighting.cbCriterion, FBacktest->WorstRun().cbCriterion}) {
    // Blocked, so setting the other combo does not call this handler again.
    const QSignalBlocker block(list);
    list->setCurrentIndex(criterion);
  }
}

void TTABGameplan::OnWeightingStartDateClick() {
  const TGPWeightingControls& w = FRisks->Controls().Weighting;
  if (!w.swSwitch->isChecked()) return;
  GetControls();
  TTradeDate start, end;
  HistoryPeriod(start, end);
  const TDayRange range = WeightingStartRange(FPlan, start);
  // Negative range bounds are clamped to day 0 before they reach the picker.
  TDatePicker::Execute(w.edStartDate, TTradeDate(std::max(0, range.Min)),
                       TTradeDate(std::max(0, range.Max)));
  FPlan.Risks.Weighting.StartDate = ParseDateEdit(w.edStartDate);
  UpdateWeightingEnddate();
}

void TTABGameplan::OnWeightingAutoselectClick() {
  TErrorList errors;
  QLineEdit* startDate = FRisks->Controls().Weighting.edStartDate;
  // The old start date is cleared first, so a failed search leaves none.
  FPlan.Risks.Weighting.StartDate = TTradeDate();
  startDate->clear();
  if (PrepareRun(errors)) {
    TPortfolioHandler handler(FQuotes, TSnP500::Global(), &FDb);
    int week = 0;
    const std::string error = handler.GetWeightingStartWeek(week, FPlan);
    if (!error.empty()) {
      errors.push_back("Weighting error:");
      errors.push_back(error);
    } else {
      // The week found by the portfolio handler is turned into the start date through
      // TTradeDate::Date(week, 5).
      FPlan.Risks.Weighting.StartDate = TTradeDate::Date(static_cast<std::uint16_t>(week), 5);
      startDate->setText(QString::fromStdString(FPlan.Risks.Weighting.StartDate.AsDateString()));
      UpdateWeightingEnddate();
    }
  }
  // Reports the errors from PrepareRun as well as the weighting error; with none, nothing is
  // shown.
  ReportError(errors);
}

void TTABGameplan::UpdateWeightingEnddate() {
  const TGPRisks& risks = FPlan.Risks;
  const TGPRiskControls& c = FRisks->Controls();
  QLabel* overlap = FBacktest->Controls().StartDateError;
  // Without weighting there is no end date and no overlap warning.
  if (!c.Weighting.swSwitch->isChecked()) {
    overlap->hide();
    return;
  }
  // With an infinite holding period the end-date display is left unchanged.
  if (c.HoldingInfinite->isChecked()) return;
  const TTradeDate end =
      risks.Weighting.StartDate.IsValid() ? risks.WeightingEndDate() : TTradeDate();
  FRisks->ShowWeightingEndDate(end);
  // The warning shows when the learning period ends after the back test starts.
  overlap->setVisible(end > FBacktest->StartDate());
}

void TTABGameplan::UpdateInitialInvestment() {
  if (FUpdating) return;
  const double investment = FBacktest->Controls().InitialCapital->value();
  const TPositionRatios ratios =
      TAccount::GetPositionRatios(FRisks->Trade(), FRisks->HedgeRatio(), FDb.Broker());
  // Each position is the capital times its ratio; 100000 with a long ratio of 0.5 shows 50000.
  FBacktest->ShowPositions(investment * ratios.Long, investment * ratios.Short,
                           investment * ratios.Margin);
  SetWarningADTLInitialCapital();
}

void TTABGameplan::SetWarningADTLInitialCapital() {
  // Works on a copy filled with the current control values, so the warning reflects edits not yet
  // read into FPlan, and FPlan stays unchanged.
  TFGameplans plan = FPlan;
  plan.Rules.ADTL = FRules->Controls().ADTL->Values();
  plan.Risks.Trade = FRisks->Trade();
  plan.Risks.PFSize = FRisks->Controls().PFSize->value();
  plan.Backtest.InitialCapital = FBacktest->InitialCapital();
  const TPositionRatios ratios =
      TAccount::GetPositionRatios(plan.Risks.Trade, FRisks->HedgeRatio(), FDb.Broker());
  FBacktest->Controls().InitialInvestmentWarning->setVisible(
      LowTradingLiquidity(plan, plan.Backtest.InitialCapital * ratios.Long));
}

// ---------------------------------------------------------------- validation period

void TTABGameplan::OnBacktestDateClick(bool AStart) {
  GetControls();
  TTradeDate historyStart, historyEnd;
  HistoryPeriod(historyStart, historyEnd);
  TDayRange range;
  if (AStart) {
    std::string error;
    // An error from the range calculation is shown and no picker opens.
    range = BacktestStartRange(FPlan, historyStart, error);
    if (!error.empty()) {
      ShowMessage(mkError, error);
      return;
    }
  } else {
    range = BacktestEndRange(FPlan, historyEnd);
  }
  QLineEdit* edit = AStart ? FBacktest->Controls().StartDate : FBacktest->Controls().EndDate;
  TDatePicker::Execute(edit, TTradeDate(std::max(0, range.Min)),
                       TTradeDate(std::max(0, range.Max)));
  if (AStart) {
    // The start date also moves the overlap check against the weighting period.
    FPlan.Backtest.Start_Date = ParseDateEdit(edit);
    UpdateWeightingEnddate();
  } else {
    FPlan.Backtest.End_Date = ParseDateEdit(edit);
  }
  SetWarningWorstRun();
}

void TTABGameplan::OnBacktestStartdateClick() {
  // Only with weighting on: the back test then starts on the day the weighting period ends.
  if (!FRisks->Controls().Weighting.swSwitch->isChecked()) return;
  GetControls();
  FPlan.Backtest.Start_Date = FPlan.Risks.WeightingEndDate();
  FBacktest->ShowStartDate(FPlan.Backtest.Start_Date);
  UpdateWeightingEnddate();
  SetWarningWorstRun();
}

void TTABGameplan::OnBacktestEnddateClick() {
  TTradeDate start, end;
  HistoryPeriod(start, end);
  // Sets the end to the last date of the stored history.
  FPlan.Backtest.End_Date = end;
  FBacktest->ShowEndDate(end);
  SetWarningWorstRun();
}

// ---------------------------------------------------------------- worst run

bool TTABGameplan::SetWarningWorstRun() {
  // Built from a copy with the current controls, like the capital warning; it returns true when a
  // warning is shown.
  TFGameplans plan = FPlan;
  const TGPRiskControls& risks = FRisks->Controls();
  plan.WorstRun.IsSelected = FBacktest->WorstRun().swSelect->isChecked();
  plan.Risks.HoldingInfinite = risks.HoldingInfinite->isChecked();
  plan.Risks.HoldingPeriodWeeks = risks.HoldingPeriod->value();
  plan.Backtest.Start_Date = FBacktest->StartDate();
  plan.Backtest.End_Date = FBacktest->EndDate();
  const std::string warning = WarningWorstRun(plan);
  FBacktest->ShowWorstRunWarning(warning);
  return !warning.empty();
}

void TTABGameplan::UpdateWorstrunControls() {
  const TGPWorstRunControls& worst = FBacktest->WorstRun();
  // The criterion combo is enabled only for a selected worst run without weighting, since
  // weighting then owns the shared criterion.
  worst.cbCriterion->setEnabled(!FRisks->Controls().Weighting.swSwitch->isChecked() &&
                                worst.swSelect->isChecked());
  SetWarningWorstRun();
}

// ---------------------------------------------------------------- broker

void TTABGameplan::UpdateBrokerSettings() {
  // A tutorial plan brings its example broker; without it the active one stays.
  if (!TTutorials::IsTutorial(FPlan.Name) || !TTutorials::SelectBroker(FDb, FPlan.Name))
    FDb.BrokerSelect();
  // The broker shown and the position sizes follow whichever broker is selected now.
  FBacktest->ShowBroker(FDb.Broker());
  UpdateInitialInvestment();
}

// ---------------------------------------------------------------- verify, save, delete

bool TTABGameplan::Verify(TErrorList& AErrors) {
  // Verify reads all controls first and checks against the history end date and the watch-list
  // size.
  GetControls();
  const int size = FDb.WatchlistSize(FPlan.Watchlist);
  TTradeDate start, end;
  HistoryPeriod(start, end);
  return FPlan.Verify(AErrors, end, size);
}

bool TTABGameplan::Changed() {
  // A plan without a stored key has always changed.
  if (FPlan.idGameplan <= 0) return true;
  TFGameplans stored;
  std::string warning;
  // A row that is gone (or cannot be read) counts as changed.
  if (!GameplanLoad(FDb, stored, FPlan.idGameplan, warning) ||
      stored.idGameplan != FPlan.idGameplan)
    return true;
  // The stored copy gets the same end date that Load gave FPlan, so that alone does not count as a
  // change.
  ApplyTutorialEndDate(stored);
  return !FPlan.IsSame(stored, FDb.SectorCount(), FDb.StockExchangeCount(), FDb.SecurityCount());
}

bool TTABGameplan::Save() {
  TErrorList errors;
  if (!Verify(errors)) {
    ReportError(errors);
    return false;
  }
  const std::string oldName = FPlan.Name;
  std::string name = TAutoSave::Trim(FPlan.Name);
  // An existing name asks for confirmation of the overwrite, an empty one asks for a name, and any
  // other name just asks to save.
  const QString title = FDb.GameplanID(name) > 0 ? "Gameplan already exists"
                        : !name.empty()          ? "Save gameplan"
                                                 : "Enter a name for gameplan";
  const bool entered = OnSaveAs ? OnSaveAs(name, title) : TSaveAsDlg::Execute(name, title, this);
  // A cancelled prompt or an empty name saves nothing.
  if (!entered || name.empty()) return false;
  if (TTutorials::IsTutorial(name)) {
    // Tutorial names are refused and the plan keeps its old name.
    FPlan.Name = oldName;
    ShowMessage(mkWarning, "You cannot save a tutorial!\nTry saving under a different name.");
    return false;
  }
  try {
    FPlan.Name = name;
    FPlan.idGameplan = FDb.GetKey(TDBTables::dtGameplans, name, true);
    GameplanSave(FDb, FPlan, true);
    // The auto-saved copy this plan was loaded as goes; another plan's copy
    // never does.
    if (oldName.find(TAutoSave::Mark) != std::string::npos && oldName != name) {
      std::vector<std::string> names;
      for (int i = 0; i < FPlanSelect->count(); ++i)
        names.push_back(FPlanSelect->itemText(i).toStdString());
      const int index = TAutoSave::GetIndex(names, oldName);
      if (index >= 0) FDb.GameplanDelete(names[static_cast<std::size_t>(index)]);
    }
    // Refills the combo and selects the saved name without reloading the plan.
    FillPlanList(name);
  } catch (const std::exception& e) {
    ReportError({e.what()});
    return false;
  }
  return true;
}

bool TTABGameplan::Delete() {
  const int index = FPlanSelect->currentIndex();
  // Nothing is selected, or the plan has no stored key: nothing to delete.
  if (index < 0 || FPlanSelect->currentData().toInt() <= 0) return false;
  const std::string name = FPlanSelect->currentText().toStdString();
  if (!Confirm("Are you sure to delete \"" + name + "\"?")) return false;
  FDb.GameplanDelete(name);
  // Init rebuilds the list, and with no plan left it stores a default plan.
  Init();
  const bool suppressed = FSuppressSetControls;
  FSuppressSetControls = true;
  // Keeps the deleted plan's position, clamped to the new end: deleting index 4 of 5 selects index
  // 3 of the remaining 4.
  FPlanSelect->setCurrentIndex(std::min(index, FPlanSelect->count() - 1));
  FSuppressSetControls = suppressed;
  Load(true);
  return true;
}

// ---------------------------------------------------------------- running

bool TTABGameplan::PrepareRun(TErrorList& AErrors) {
  // While a collection replaces the quotes the plan's checks would read its
  // half-written tables and blame the plan.
  if (FDb.CollectionUnfinished()) {
    AErrors.push_back(TPMDatabase::CollectionUnfinishedText);
    return false;
  }
  if (!Verify(AErrors)) return false;
  if (Changed() && TTutorials::IsTutorial(FPlan.Name)) {
    AErrors.push_back("You cannot change a tutorial!");
    AErrors.push_back("Try saving under a different name first.");
    // A changed tutorial is set back to its stored state before the errors are shown.
    Load(true);
    return false;
  }
  // The previous run's threads read the quotes without locks: they end
  // before the quotes may be loaded again.
  StopSweep();
  // A set OnStopReaders replaces the default of ending every active thread.
  if (OnStopReaders) {
    OnStopReaders();
  } else {
    ActiveThreadList().TerminateAll();
    ActiveThreadList().KillAll();
  }
  // Quotes are loaded only when the ones in memory fail Verify; a load error becomes a run error.
  if (!FQuotes.Verify() && !TLoadQuotes::Execute(FQuotes, {}, this)) {
    if (!FQuotes.LoadError().empty()) AErrors.push_back(FQuotes.LoadError());
  }
  // Quotes from a backup, or a collection that started meanwhile, block the run; any other state
  // that is not normal is reported as a backup load.
  if (FQuotes.DataAvailable() == qdBackup || FDb.CollectionUnfinished())
    AErrors.push_back(TPMDatabase::CollectionUnfinishedText);
  else if (FQuotes.DataAvailable() != qdNormal)
    AErrors.push_back("Error: Backup load!");
  return AErrors.empty();
}

void TTABGameplan::AutoSave() {
  const bool changed = Changed();
  // A changed plan is stored under an auto-save name, so the saved original is left as it was.
  if (changed) FPlan.Name = TAutoSave::GetName(FPlan.Name);
  GameplanSave(FDb, FPlan, changed);
  // A new auto-save name needs the list refilled; a known name is only selected.
  if (FPlanSelect->findText(QString::fromStdString(FPlan.Name)) < 0)
    FillPlanList(FPlan.Name);
  else
    SelectPlanName(FPlan.Name);
}

bool TTABGameplan::Run() {
  // A second Run while one is under way returns false at once.
  if (FRunning) return false;
  FRunning = true;
  FRunButton->setEnabled(false);
  // TEnd's destructor re-enables the Run button on every exit, including a thrown exception.
  struct TEnd {
    TTABGameplan* Tab;
    ~TEnd() {
      Tab->FRunning = false;
      Tab->FRunButton->setEnabled(true);
    }
  } end{this};
  TErrorList errors;
  try {
    // A failed preparation ends the run here.
    if (PrepareRun(errors)) {
      AutoSave();
      if (OnRunPerformance) {
        const std::string error = OnRunPerformance(FPlan);
        if (!error.empty()) errors.push_back(error);
      }
    }
  } catch (const EDatabaseError& e) {
    // A lock conflict while a data collection is underway is reported as the unfinished-collection
    // text rather than the raw database error.
    errors.push_back(TPMDatabase::IsLockConflict(e) &&
                             TPMDatabase::CollectionUnderway(FDb.Filename())
                         ? TPMDatabase::CollectionUnfinishedText
                         : e.what());
  } catch (const std::exception& e) {
    errors.push_back(e.what());
  }
  if (errors.empty()) return true;
  // The blank line separates the causes from the closing note.
  errors.push_back("");
  errors.push_back("Backtest will abort");
  ReportError(errors);
  return false;
}

// ---------------------------------------------------------------- sweep

void TTABGameplan::OpenSweep() {
  // The dialog is created once and kept; later calls only hand it the current plan and bring it to
  // the front.
  if (!FSweep) {
    // The values a user may give are the ones the tab's own controls accept.
    auto parameter = [](const char* AKey, const QString& ACaption, const QSpinBox* ABox,
                        const QString& AValues) {
      // Each parameter's range is the minimum and maximum of the spin box that edits it; the
      // string is the list of values offered.
      return TSweepChoice{AKey, ACaption, static_cast<double>(ABox->minimum()),
                          static_cast<double>(ABox->maximum()), AValues};
    };
    const TGPRiskControls& risks = FRisks->Controls();
    const TGPScreeningControls& rules = FRules->Controls();
    std::vector<TSweepChoice> parameters = {
        parameter("Risks.HoldingPeriod", "Holding period [weeks]", risks.HoldingPeriod,
                  "1,2,4,8,13"),
        parameter("Risks.Sizing", "Sizing (# of picks)", risks.PFSize, "5,10,15,20,30"),
        parameter("Ranking.ShortTime", "Short correlation time", rules.Ranking.Short, "1,4,13,26"),
        parameter("Ranking.LongTime", "Long correlation time", rules.Ranking.Long, "13,26,52"),
        parameter("Rules.WeeksInTrend", "Weeks in trend", rules.WeeksInTrend, "1,6,13,26"),
        parameter("Risks.Longevity.Weeks", "Longevity [weeks]", risks.Longevity.Weeks,
                  "0,26,52,104"),
    };
    FSweep = new TSweepDialog(FDb, FQuotes, TSnP500::Global(), std::move(parameters), this);
    // A sweep starts only when PrepareRun passes; its base plan is FPlan as read by the Verify
    // inside PrepareRun.
    FSweep->OnPrepare = [this](TFGameplans& APlan) {
      TErrorList errors;
      if (!PrepareRun(errors)) {
        ReportError(errors);
        return false;
      }
      APlan = FPlan;
      return true;
    };
    FSweep->OnLoadVariant = [this](const TFGameplans& APlan) { LoadVariant(APlan); };
  }
  // The dialog gets the plan as the controls show it now.
  GetControls();
  FSweep->SetPlan(FPlan);
  FSweep->show();
  FSweep->raise();
  FSweep->activateWindow();
}

void TTABGameplan::StopSweep() {
  // Blocks until the sweep's threads have ended, so the quotes can be replaced.
  if (FSweep) FSweep->StopAndWait();
}

void TTABGameplan::LoadVariant(const TFGameplans& APlan) {
  FPlan = APlan;
  // The variant keeps the name and key of the plan it was made from, so that
  // it shows as that plan changed and a run stores it as such.
  if (FPlanSelect->findText(QString::fromStdString(FPlan.Name)) >= 0) SelectPlanName(FPlan.Name);
  // Fills every section from the variant.
  SetControls();
}

void TTABGameplan::Clear() {
  // Without OnClearPerformance there is nothing to clear.
  if (OnClearPerformance) OnClearPerformance();
}

// ---------------------------------------------------------------- restore

void TTABGameplan::BeforeRestore() {
  Clear();
  // Results and watch-list filters go before the database is replaced.
  FWatchlist->ClearFilters();
}

void TTABGameplan::AfterRestore() {
  FWatchlist->InitializeFilters();
  // Key 0 makes Changed report the plan as changed, so it is not matched against a row of the
  // restored database.
  FPlan.idGameplan = 0;
}

}  // namespace orv
