#include "editors/TabGameplan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <cmath>
#include <vector>

#include "core/ActiveThreadList.h"
#include "editors/CheckedListboxItems.h"
#include "editors/DatePicker.h"
#include "editors/EditWatchlist.h"
#include "editors/Expander.h"
#include "editors/KovoSelectRange.h"
#include "editors/SaveAsDlg.h"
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

QString DateText(TTradeDate ADate) {
  return ADate.IsValid() ? QString::fromStdString(ADate.AsDateString()) : QString();
}

TTradeDate ParseDate(const QLineEdit* AEdit) {
  return TTradeDate::DateStringToDate(AEdit->text().toStdString(), ' ');
}

// "1,234" whatever the user's locale.
QString Money(double AValue) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(AValue, 'f', 0);
}

// Opens the date pickers on a click into a read-only date edit.
class TClickFilter : public QObject {
 public:
  TClickFilter(QObject* AParent, std::function<void()> AOnClick)
      : QObject(AParent), FOnClick(std::move(AOnClick)) {}

 protected:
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

TTABGameplan::TTABGameplan(TPMDatabase& ADb, TQuotesManager& AQuotes, QWidget* AParent)
    : QWidget(AParent), FDb(ADb), FQuotes(AQuotes) {
  setObjectName("TabGameplan");
  CreateControls();
  FExchangeItems = new TExchangeListboxItems(FDb, FCWatchlist.lbGWLExchanges);
  FSectorItems = new TSectorListboxItems(FDb, FCWatchlist.lbGWLSectors);
  FSecurityItems = new TSecurityListboxItems(FDb, FCWatchlist.lbGWLSecurities);
  for (TCheckedListboxItems* items : {FExchangeItems, FSectorItems, FSecurityItems}) {
    items->setParent(this);
    items->Initialize();
    items->OnChange = [this] {
      if (!FUpdating) UpdateFilteredWatchlistSize();
    };
  }
  BindExpander(FExpRules, BitRules);
  BindExpander(FExpRisks, BitRisks);
  BindExpander(FCWatchlist.expWL, BitWatchlist);
  BindExpander(FCWatchlist.expWLFilter, BitScreener);
  BindExpander(FExpBacktest, BitBacktest);
  BindExpander(FExpSummary, BitSummary);
  WireHandlers();
  FPlan = TFGameplans::Defaults(TTradeDate());
}

TTABGameplan::~TTABGameplan() = default;

void TTABGameplan::BindExpander(TExpander* AExpander, int ABit) {
  AExpander->SetExpanded(FDb.SettingsUI().GUIOptions.GetIndex(ABit));
  AExpander->OnExpandedChange = [this, ABit](bool AOn) {
    FDb.SettingsUI().GUIOptions.SetIndex(ABit, AOn);
  };
}

void TTABGameplan::WireHandlers() {
  connect(SaveButton, &QPushButton::clicked, this, [this] { Save(); });
  connect(DeleteButton, &QPushButton::clicked, this, [this] { Delete(); });
  connect(RunButton, &QPushButton::clicked, this, [this] {
    if (Run() && OnRunSucceeded) OnRunSucceeded();
  });
  connect(FPlanSelect, &QComboBox::currentIndexChanged, this, [this] {
    if (!FSuppressSetControls) Load(false);
  });

  // Watch list
  connect(FCWatchlist.cbSelect, &QComboBox::currentIndexChanged, this,
          [this] { OnSelectWatchlistChange(); });
  connect(FCWatchlist.rbWL, &QRadioButton::toggled, this, [this] { OnRBWLChange(); });
  for (QCheckBox* box : {FCWatchlist.cbNotActive, FCWatchlist.cbFilters})
    connect(box, &QCheckBox::toggled, this, [this] {
      if (!FUpdating) UpdateFilteredWatchlistSize();
    });
  connect(FCWatchlist.btnWLEdit, &QPushButton::clicked, this, [this] { OnWLEditClick(); });

  // Rules and ranking
  FCRules.ADTL->OnMinMaxChange = [this] {
    if (!FUpdating) SetWarningADTLInitialCapital();
  };
  FCRules.MAR->OnSelectChange = [this] { OnMARSwitch(); };
  FCRules.Trend->OnSelectChange = [this] {
    FCRules.WeeksInTrendRow->setVisible(FCRules.Trend->IsSelected());
  };
  connect(FCRules.Ranking.Select, &QCheckBox::toggled, this, [this] { OnRankingSelectSwitch(); });
  connect(FCRules.Ranking.SelectLong, &QCheckBox::toggled, this,
          [this](bool AOn) { FCRules.Ranking.Long->setVisible(AOn); });

  // Risks
  connect(FCRisks.Longevity.Select, &QCheckBox::toggled, this,
          [this](bool AOn) { FCRisks.Longevity.Weeks->setEnabled(AOn); });
  connect(FCRisks.Trade, &QComboBox::currentIndexChanged, this, [this] { OnSelectTradeChange(); });
  connect(FCRisks.HoldingPeriod, &QSpinBox::valueChanged, this, [this] { OnHPChange(false); });
  connect(FCRisks.HoldingFinite, &QRadioButton::toggled, this, [this] { OnHPChange(true); });
  connect(FCRisks.Weighting.swSwitch, &QCheckBox::toggled, this, [this] { OnWeightingSwitch(); });
  connect(FCRisks.Weighting.nbSetup, &QSpinBox::valueChanged, this, [this](int AValue) {
    if (FUpdating) return;
    FPlan.Risks.Weighting.LearningPeriodHPs = AValue;
    UpdateWeightingEnddate();
  });
  for (QComboBox* list : {FCRisks.Weighting.cbCriterion, FCWorstRun.cbCriterion})
    connect(list, &QComboBox::currentIndexChanged, this,
            [this, list] { OnOptimizeCriterionChange(list); });
  connect(FCRisks.Weighting.btnAutoSelect, &QPushButton::clicked, this,
          [this] { OnWeightingAutoselectClick(); });
  FCRisks.Weighting.edStartDate->installEventFilter(
      new TClickFilter(this, [this] { OnWeightingStartDateClick(); }));

  // Back test
  FCBacktest.StartDate->installEventFilter(
      new TClickFilter(this, [this] { OnBacktestDateClick(true); }));
  FCBacktest.EndDate->installEventFilter(
      new TClickFilter(this, [this] { OnBacktestDateClick(false); }));
  connect(FCBacktest.SelectStartDate, &QPushButton::clicked, this,
          [this] { OnBacktestStartdateClick(); });
  connect(FCBacktest.SelectEndDate, &QPushButton::clicked, this,
          [this] { OnBacktestEnddateClick(); });
  connect(FCBacktest.InitialCapital, &QDoubleSpinBox::valueChanged, this,
          [this] { UpdateInitialInvestment(); });
  connect(FCRisks.PFSize, &QSpinBox::valueChanged, this, [this] { UpdateInitialInvestment(); });
  connect(FCRisks.HedgeRatio, &QDoubleSpinBox::valueChanged, this,
          [this] { UpdateInitialInvestment(); });
  connect(FCWorstRun.swSelect, &QCheckBox::toggled, this, [this](bool AOn) {
    FPlan.WorstRun.IsSelected = AOn;
    UpdateWorstrunControls();
  });
}

// ---------------------------------------------------------------- messages

void TTABGameplan::ShowMessage(TMessageKind AKind, const std::string& AText) {
  if (OnMessage) {
    OnMessage(AKind, AText);
    return;
  }
  QMessageBox box(AKind == mkError ? QMessageBox::Critical : QMessageBox::Warning,
                  AKind == mkError ? "Error" : "Warning", QString::fromStdString(AText),
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TTABGameplan::ShowLater(TMessageKind AKind, const std::string& AText) {
  QTimer::singleShot(0, this, [this, AKind, AText] { ShowMessage(AKind, AText); });
}

bool TTABGameplan::Confirm(const std::string& AText) {
  if (OnConfirm) return OnConfirm(AText);
  QMessageBox box(QMessageBox::Question, "Confirm", QString::fromStdString(AText),
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Ok;
}

bool TTABGameplan::ReportError(const TErrorList& AErrors) {
  if (AErrors.empty()) return false;
  std::string text = "Gameplan error:";
  for (const std::string& line : AErrors) text += "\n" + line;
  ShowMessage(mkError, text);
  return true;
}

void TTABGameplan::HistoryPeriod(TTradeDate& AStart, TTradeDate& AEnd) {
  AStart = AEnd = TTradeDate();
  FDb.QuotesHistoryPeriod(AStart, AEnd);
}

void TTABGameplan::ApplyTutorialEndDate(TFGameplans& APlan) {
  // The last date of the loaded quotes, else of the stored history.
  TTutorials::SetBacktestEndDate(FDb, APlan);
}

// ---------------------------------------------------------------- lists

void TTABGameplan::FillPlanList(const std::string& ASelect) {
  const bool suppressed = FSuppressSetControls;
  FSuppressSetControls = true;
  TStringNumberList items;
  FDb.GetNames(items, TDBTables::dtGameplans, "Date DESC");
  FPlanSelect->clear();
  for (int i = 0; i < items.Count(); ++i)
    FPlanSelect->addItem(QString::fromStdString(items.Strings(i)), items.Numbers(i));
  const int index = FPlanSelect->findText(QString::fromStdString(ASelect));
  FPlanSelect->setCurrentIndex(index >= 0 ? index : (FPlanSelect->count() > 0 ? 0 : -1));
  FSuppressSetControls = suppressed;
}

void TTABGameplan::SelectPlanName(const std::string& AName) {
  const bool suppressed = FSuppressSetControls;
  FSuppressSetControls = true;
  FPlanSelect->setCurrentIndex(FPlanSelect->findText(QString::fromStdString(AName)));
  FSuppressSetControls = suppressed;
}

void TTABGameplan::FillWatchlistList() {
  const bool updating = FUpdating;
  FUpdating = true;
  TStringNumberList items;
  FDb.GetNames(items, TDBTables::dtWatchLists, "Name");
  FCWatchlist.cbSelect->clear();
  for (int i = 0; i < items.Count(); ++i)
    FCWatchlist.cbSelect->addItem(QString::fromStdString(items.Strings(i)), items.Numbers(i));
  FCWatchlist.cbSelect->setCurrentIndex(-1);
  FUpdating = updating;
}

// ---------------------------------------------------------------- loading

void TTABGameplan::Init() {
  FSuppressSetControls = true;
  TStringNumberList items;
  FDb.GetNames(items, TDBTables::dtGameplans);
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
  const int id = FPlanSelect->currentIndex() >= 0 ? FPlanSelect->currentData().toInt() : 0;
  std::string warning;
  GameplanLoad(FDb, FPlan, id, warning);
  FPlan.WatchlistName = FDb.WatchlistName(FPlan.Watchlist.id);
  ApplyTutorialEndDate(FPlan);
  SetControls();
  if (!ASilent && !warning.empty()) ShowMessage(mkWarning, warning);
}

void TTABGameplan::SetControls() {
  if (FSuppressSetControls) return;
  FUpdating = true;
  SetControlsWatchlist();
  const TGPRules& rules = FPlan.Rules;
  FCRules.ADTL->SetValues(rules.ADTL);
  FCRules.USP->SetValues(rules.USP);
  FCRules.ASP->SetValues(rules.ASP);
  FCRules.MAR->SetValues(rules.MAR);
  FCRules.Trend->SetValues(rules.TREND);
  FCRules.WeeksInTrendRow->setVisible(rules.TREND.IsSelected);
  FCRules.WeeksInTrend->setValue(rules.WeeksInTrend);
  const TSurvivalTurns& ranking = rules.SurvivalTurns;
  TRankingControls& r = FCRules.Ranking;
  r.AdaptiveStockCounting->setChecked(ranking.AdaptiveStockCounting);
  r.SelectFallOrClimb->setCurrentIndex(ranking.Fallers ? 0 : 1);
  r.Select->setChecked(ranking.IsSelected);
  r.SwitchLayout->setEnabled(ranking.IsSelected);
  r.Short->setValue(ranking.Short);
  r.Long->setValue(ranking.Long);
  r.SelectLong->setChecked(ranking.LongSelected);
  r.Long->setVisible(ranking.LongSelected);

  const TGPBacktest& bt = FPlan.Backtest;
  FCBacktest.StartDate->setText(DateText(bt.Start_Date));
  FCBacktest.EndDate->setText(DateText(bt.End_Date));
  FCBacktest.InitialCapital->setValue(bt.InitialCapital);
  FCBacktest.cbBenchMark->setCurrentIndex(bt.Benchmark);
  UpdateBrokerSettings();

  const TGPRisks& risks = FPlan.Risks;
  FCRisks.PFSize->setValue(risks.PFSize);
  FCRisks.HoldingPeriod->setValue(risks.HoldingPeriodWeeks);
  FCRisks.HoldingFinite->setChecked(!risks.HoldingInfinite);
  FCRisks.HoldingInfinite->setChecked(risks.HoldingInfinite);
  FCRisks.HoldingPeriod->setEnabled(!risks.HoldingInfinite);
  FCRisks.Longevity.Select->setChecked(risks.Longevity.IsSelected);
  FCRisks.Longevity.Weeks->setValue(risks.Longevity.Weeks);
  FCRisks.Longevity.Weeks->setEnabled(risks.Longevity.IsSelected);
  FCRisks.Trade->setCurrentIndex(risks.Trade);
  FPreviousTrade = risks.Trade;
  FCRisks.HedgeRatio->setValue(risks.HedgeRatio);
  FCRisks.cbPriceWeighting->setCurrentIndex(risks.PriceWeighting);
  const TGPWeighting& w = risks.Weighting;
  TGPWeightingControls& cw = FCRisks.Weighting;
  cw.nbLimit->setValue(w.Threshold / 100.0);
  cw.cbCriterion->setCurrentIndex(w.Criterion);
  cw.rbLongThenShort->setChecked(w.LongThenShort);
  cw.rbRankByRank->setChecked(!w.LongThenShort);
  cw.edStartDate->setText(DateText(w.StartDate));
  // Without a start date there is no set-up period to end.
  cw.lbEndDate->setText(w.StartDate.IsValid() ? DateText(risks.WeightingEndDate()) : QString());
  cw.nbSetup->setValue(w.LearningPeriodHPs);
  cw.swSwitch->setChecked(w.IsSelected);
  cw.SwitchLayout->setEnabled(w.IsSelected);
  FCBacktest.SelectStartDate->setVisible(w.IsSelected);

  FCWorstRun.swSelect->setChecked(FPlan.WorstRun.IsSelected);
  FCWorstRun.cbCriterion->setCurrentIndex(FPlan.WorstRun.Criterion);
  FCWorstRun.cbCriterion->setEnabled(FPlan.WorstRun.IsSelected);
  OnSelectTradeChange(false);
  FUpdating = false;
  SetWarningWorstRun();
  UpdateInitialInvestment();
  UpdateWeightingEnddate();
  UpdateWorstrunControls();
}

void TTABGameplan::GetControls() {
  if (FPlanSelect->currentIndex() >= 0) {
    FPlan.Name = FPlanSelect->currentText().toStdString();
    FPlan.idGameplan = FPlanSelect->currentData().toInt();
  }
  GetControlsWatchlist();
  TGPRules& rules = FPlan.Rules;
  rules.ADTL = FCRules.ADTL->Values();
  rules.USP = FCRules.USP->Values();
  rules.ASP = FCRules.ASP->Values();
  rules.MAR = FCRules.MAR->Values();
  rules.TREND = FCRules.Trend->Values();
  rules.WeeksInTrend = FCRules.WeeksInTrend->value();
  TSurvivalTurns& ranking = rules.SurvivalTurns;
  const TRankingControls& r = FCRules.Ranking;
  ranking.IsSelected = r.Select->isChecked();
  ranking.Fallers = r.SelectFallOrClimb->currentIndex() == 0;
  ranking.AdaptiveStockCounting = r.AdaptiveStockCounting->isChecked();
  ranking.Short = r.Short->value();
  ranking.LongSelected = r.SelectLong->isChecked();
  ranking.Long = r.Long->value();

  TGPRisks& risks = FPlan.Risks;
  risks.PFSize = FCRisks.PFSize->value();
  risks.HoldingPeriodWeeks = FCRisks.HoldingPeriod->value();
  risks.HoldingInfinite = FCRisks.HoldingInfinite->isChecked();
  risks.Longevity.IsSelected = FCRisks.Longevity.Select->isChecked();
  risks.Longevity.Weeks = FCRisks.Longevity.Weeks->value();
  risks.Trade = static_cast<TTrade>(std::max(0, FCRisks.Trade->currentIndex()));
  OnSelectTradeChange(false);
  risks.HedgeRatio = static_cast<std::int32_t>(std::lround(FCRisks.HedgeRatio->value()));
  risks.PriceWeighting =
      static_cast<TPriceWeighting>(std::max(0, FCRisks.cbPriceWeighting->currentIndex()));
  TGPWeighting& w = risks.Weighting;
  const TGPWeightingControls& cw = FCRisks.Weighting;
  w.IsSelected = cw.swSwitch->isChecked();
  w.Threshold = static_cast<std::int32_t>(std::lround(cw.nbLimit->value() * 100));
  w.Criterion = static_cast<TOptimizeCriterion>(std::max(0, cw.cbCriterion->currentIndex()));
  w.LongThenShort = cw.rbLongThenShort->isChecked();
  w.LearningPeriodHPs = cw.nbSetup->value();

  TGPBacktest& bt = FPlan.Backtest;
  bt.InitialCapital = static_cast<std::int32_t>(std::llround(FCBacktest.InitialCapital->value()));
  bt.Start_Date = ParseDate(FCBacktest.StartDate);
  bt.End_Date = ParseDate(FCBacktest.EndDate);
  bt.Benchmark = static_cast<TBenchMark>(std::max(0, FCBacktest.cbBenchMark->currentIndex()));
  FPlan.WorstRun.IsSelected = FCWorstRun.swSelect->isChecked();
  FPlan.WorstRun.Criterion =
      static_cast<TOptimizeCriterion>(std::max(0, FCWorstRun.cbCriterion->currentIndex()));
  FPlan.WorstRun.Warning = SetWarningWorstRun();
}

// ---------------------------------------------------------------- watch list

void TTABGameplan::GetControlsWatchlist() {
  if (FUpdating) return;
  TGPWatchlist& wl = FPlan.Watchlist;
  wl.id =
      FCWatchlist.cbSelect->currentIndex() >= 0 ? FCWatchlist.cbSelect->currentData().toInt() : 0;
  wl.Filters.Sectors = static_cast<std::uint16_t>(FSectorItems->GetSelection());
  wl.Filters.Exchanges = static_cast<std::uint16_t>(FExchangeItems->GetSelection());
  wl.Filters.Securities = FSecurityItems->GetSelection();
  wl.FiltersSelected = FCWatchlist.cbFilters->isChecked();
  wl.IncludeNotActive = FCWatchlist.cbNotActive->isChecked();
  wl.GWLSelected = FCWatchlist.rbGWL->isChecked();
  FPlan.WatchlistName =
      wl.id > 0 ? FCWatchlist.cbSelect->currentText().toStdString() : std::string();
}

void TTABGameplan::SetControlsWatchlist() {
  const bool updating = FUpdating;
  FUpdating = true;
  const TGPWatchlist& wl = FPlan.Watchlist;
  FCWatchlist.cbSelect->setCurrentIndex(FCWatchlist.cbSelect->findData(wl.id));
  FSectorItems->SetSelection(wl.Filters.Sectors);
  FExchangeItems->SetSelection(wl.Filters.Exchanges);
  FSecurityItems->SetSelection(wl.Filters.Securities);
  FCWatchlist.cbFilters->setChecked(wl.FiltersSelected);
  FCWatchlist.cbNotActive->setChecked(wl.IncludeNotActive);
  FCWatchlist.rbWL->setChecked(!wl.GWLSelected);
  FCWatchlist.rbGWL->setChecked(wl.GWLSelected);
  FCWatchlist.cbSelect->setEnabled(!wl.GWLSelected);
  FUpdating = updating;
  UpdateWatchlistSummary();
}

void TTABGameplan::UpdateFilteredWatchlistSize() {
  // While the controls are filled, the plan's own watch-list part is counted.
  GetControlsWatchlist();
  FCWatchlist.nbWLSizeFiltered->setValue(FDb.WatchlistSize(FPlan.Watchlist));
  FCWatchlist.rrFilterWarning->setVisible(FCWatchlist.cbFilters->isChecked());
}

void TTABGameplan::UpdateWatchlistSummary() {
  UpdateFilteredWatchlistSize();
  const TGPWatchlist& wl = FPlan.Watchlist;
  const int id = wl.GWLSelected ? GeneralWatchlistID : wl.id;
  FCWatchlist.edWatchlist->setText(wl.GWLSelected ? QString(GeneralWatchlistName)
                                                  : QString::fromStdString(FDb.WatchlistName(id)));
  TWatchlistSummary summary{};
  if (id != 0) FDb.WatchlistSummary(summary, id);
  FCWatchlist.nbWLSize->setValue(summary[wsSize]);
  FCWatchlist.nbActive->setValue(summary[wsActive]);
  FCWatchlist.nbNotActive->setValue(summary[wsNotActive]);
  FCWatchlist.nbNoData->setValue(summary[wsNoData]);
}

void TTABGameplan::OnSelectWatchlistChange() {
  if (FUpdating) return;
  GetControlsWatchlist();
  SetControlsWatchlist();
}

void TTABGameplan::OnRBWLChange() {
  FCWatchlist.cbSelect->setEnabled(FCWatchlist.rbWL->isChecked());
  FPlan.Watchlist.GWLSelected = FCWatchlist.rbGWL->isChecked();
  if (!FUpdating) UpdateWatchlistSummary();
}

void TTABGameplan::OnWLEditClick() {
  std::string name = FCWatchlist.cbSelect->currentText().toStdString();
  GetControls();
  const bool stored = TdlgEditWatchlist::Execute(FDb, name, this);
  if (stored) {
    FillWatchlistList();
    FPlan.Watchlist.id = FDb.WatchlistID(name);
  }
  SetControls();
}

void TTABGameplan::UpdateStocksSummary() {
  TWatchlistSummary summary{};
  FDb.WatchlistSummary(summary, GeneralWatchlistID);
  FCSummary.Listed->setValue(summary[wsSize]);
  FCSummary.Active->setValue(summary[wsActive]);
  FCSummary.ADR->setValue(summary[wsADR]);
  FCSummary.Inactive->setValue(summary[wsNotActive]);
  FCSummary.NoData->setValue(summary[wsNoData]);
  FCSummary.TimeOuts->setValue(summary[wsTimeOuts]);
}

// ---------------------------------------------------------------- rules and ranking

void TTABGameplan::OnMARSwitch() {
  if (FUpdating || !FCRules.MAR->IsSelected() || FDb.Settings().QuotesMAR) return;
  {
    const QSignalBlocker block(FCRules.MAR->Switch());
    FCRules.MAR->Switch()->setChecked(false);
    FCRules.MAR->Panel()->setEnabled(false);
  }
  ShowLater(mkError, "This setting will be available only after next data collection!");
}

void TTABGameplan::OnRankingSelectSwitch() {
  TRankingControls& r = FCRules.Ranking;
  if (!FUpdating && !r.Select->isChecked() && FCRisks.Trade->currentIndex() == ttLongShort) {
    {
      const QSignalBlocker block(r.Select);
      r.Select->setChecked(true);
    }
    ShowLater(mkError, "Trade cannot be hedged with ranking disabled!");
  }
  r.SwitchLayout->setEnabled(r.Select->isChecked());
  if (!FUpdating) FPlan.Rules.SurvivalTurns.IsSelected = r.Select->isChecked();
}

// ---------------------------------------------------------------- risks

void TTABGameplan::OnSelectTradeChange(bool AFromUser) {
  int trade = std::max(0, FCRisks.Trade->currentIndex());
  if (AFromUser && !FUpdating && trade == ttLongShort && !FCRules.Ranking.Select->isChecked()) {
    trade = FPreviousTrade;
    {
      const QSignalBlocker block(FCRisks.Trade);
      FCRisks.Trade->setCurrentIndex(trade);
    }
    ShowLater(mkError, "If trade=hedged, \"Ranking\" must be enabled!");
  }
  const bool hedged = trade == ttLongShort;
  FCRisks.loHedged->setVisible(hedged);
  FCBacktest.CollateralRatioRow->setVisible(hedged);
  FCBacktest.InitialMarginRow->setVisible(trade != ttLong);
  FCBacktest.BorrowCostsRow->setVisible(trade != ttLong);
  FCRules.Ranking.AdaptiveStockCounting->setVisible(!hedged);
  FCRisks.Weighting.loTechnique->setVisible(hedged);
  if (AFromUser && !FUpdating) {
    FPlan.Risks.Trade = static_cast<TTrade>(trade);
    FPreviousTrade = trade;
    UpdateInitialInvestment();
  }
}

void TTABGameplan::OnHPChange(bool AFromFiniteRadio) {
  if (FUpdating) return;
  TGPRisks& risks = FPlan.Risks;
  if (AFromFiniteRadio && FCRisks.HoldingInfinite->isChecked() &&
      FCRisks.Weighting.swSwitch->isChecked()) {
    {
      const QSignalBlocker b1(FCRisks.HoldingFinite), b2(FCRisks.HoldingInfinite);
      FCRisks.HoldingFinite->setChecked(true);
    }
    ShowLater(mkError,
              "A finite holding period is required in combination with\n"
              "-\"Optimal weighting\"\n");
    return;
  }
  risks.HoldingInfinite = !FCRisks.HoldingFinite->isChecked();
  risks.HoldingPeriodWeeks = FCRisks.HoldingPeriod->value();
  UpdateWeightingEnddate();
  SetWarningWorstRun();
  FCRisks.HoldingPeriod->setEnabled(!risks.HoldingInfinite);
}

void TTABGameplan::OnWeightingSwitch() {
  TGPWeightingControls& w = FCRisks.Weighting;
  FCBacktest.SelectStartDate->setVisible(w.swSwitch->isChecked());
  if (FUpdating) return;
  if (w.swSwitch->isChecked() && FCRisks.HoldingInfinite->isChecked()) {
    {
      const QSignalBlocker block(w.swSwitch);
      w.swSwitch->setChecked(false);
    }
    FCBacktest.SelectStartDate->setVisible(false);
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
  if (AList->isEnabled() && AList->currentIndex() >= 0)
    FPlan.Risks.Weighting.Criterion = static_cast<TOptimizeCriterion>(AList->currentIndex());
  const int criterion = FPlan.Risks.Weighting.Criterion;
  for (QComboBox* list : {FCRisks.Weighting.cbCriterion, FCWorstRun.cbCriterion}) {
    const QSignalBlocker block(list);
    list->setCurrentIndex(criterion);
  }
}

void TTABGameplan::OnWeightingStartDateClick() {
  if (!FCRisks.Weighting.swSwitch->isChecked()) return;
  GetControls();
  TTradeDate start, end;
  HistoryPeriod(start, end);
  const TDayRange range = WeightingStartRange(FPlan, start);
  TDatePicker::Execute(FCRisks.Weighting.edStartDate, TTradeDate(std::max(0, range.Min)),
                       TTradeDate(std::max(0, range.Max)));
  FPlan.Risks.Weighting.StartDate = ParseDate(FCRisks.Weighting.edStartDate);
  UpdateWeightingEnddate();
}

void TTABGameplan::OnWeightingAutoselectClick() {
  TErrorList errors;
  FPlan.Risks.Weighting.StartDate = TTradeDate();
  FCRisks.Weighting.edStartDate->clear();
  if (PrepareRun(errors)) {
    TPortfolioHandler handler(FQuotes, TSnP500::Global(), &FDb);
    int week = 0;
    const std::string error = handler.GetWeightingStartWeek(week, FPlan);
    if (!error.empty()) {
      errors.push_back("Weighting error:");
      errors.push_back(error);
    } else {
      FPlan.Risks.Weighting.StartDate = TTradeDate::Date(static_cast<std::uint16_t>(week), 5);
      FCRisks.Weighting.edStartDate->setText(DateText(FPlan.Risks.Weighting.StartDate));
      UpdateWeightingEnddate();
    }
  }
  ReportError(errors);
}

void TTABGameplan::UpdateWeightingEnddate() {
  const TGPRisks& risks = FPlan.Risks;
  if (!FCRisks.Weighting.swSwitch->isChecked()) {
    FCBacktest.StartDateError->hide();
    return;
  }
  if (FCRisks.HoldingInfinite->isChecked()) return;
  const TTradeDate end =
      risks.Weighting.StartDate.IsValid() ? risks.WeightingEndDate() : TTradeDate();
  FCRisks.Weighting.lbEndDate->setText(DateText(end));
  FCBacktest.StartDateError->setVisible(end > ParseDate(FCBacktest.StartDate));
}

void TTABGameplan::UpdateInitialInvestment() {
  if (FUpdating) return;
  const double investment = FCBacktest.InitialCapital->value();
  const auto trade = static_cast<TTrade>(std::max(0, FCRisks.Trade->currentIndex()));
  const TPositionRatios ratios =
      TAccount::GetPositionRatios(trade, FCRisks.HedgeRatio->value() / 100.0, FDb.Broker());
  FCBacktest.LongPos->setText(Money(investment * ratios.Long));
  FCBacktest.ShortPos->setText(Money(investment * ratios.Short));
  FCBacktest.MarginPos->setText(Money(investment * ratios.Margin));
  SetWarningADTLInitialCapital();
}

void TTABGameplan::SetWarningADTLInitialCapital() {
  TFGameplans plan = FPlan;
  plan.Rules.ADTL = FCRules.ADTL->Values();
  plan.Risks.Trade = static_cast<TTrade>(std::max(0, FCRisks.Trade->currentIndex()));
  plan.Risks.PFSize = FCRisks.PFSize->value();
  plan.Backtest.InitialCapital =
      static_cast<std::int32_t>(std::llround(FCBacktest.InitialCapital->value()));
  const TPositionRatios ratios = TAccount::GetPositionRatios(
      plan.Risks.Trade, FCRisks.HedgeRatio->value() / 100.0, FDb.Broker());
  FCBacktest.InitialInvestmentWarning->setVisible(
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
    range = BacktestStartRange(FPlan, historyStart, error);
    if (!error.empty()) {
      ShowMessage(mkError, error);
      return;
    }
  } else {
    range = BacktestEndRange(FPlan, historyEnd);
  }
  QLineEdit* edit = AStart ? FCBacktest.StartDate : FCBacktest.EndDate;
  TDatePicker::Execute(edit, TTradeDate(std::max(0, range.Min)),
                       TTradeDate(std::max(0, range.Max)));
  if (AStart) {
    FPlan.Backtest.Start_Date = ParseDate(edit);
    UpdateWeightingEnddate();
  } else {
    FPlan.Backtest.End_Date = ParseDate(edit);
  }
  SetWarningWorstRun();
}

void TTABGameplan::OnBacktestStartdateClick() {
  if (!FCRisks.Weighting.swSwitch->isChecked()) return;
  GetControls();
  FPlan.Backtest.Start_Date = FPlan.Risks.WeightingEndDate();
  FCBacktest.StartDate->setText(DateText(FPlan.Backtest.Start_Date));
  UpdateWeightingEnddate();
  SetWarningWorstRun();
}

void TTABGameplan::OnBacktestEnddateClick() {
  TTradeDate start, end;
  HistoryPeriod(start, end);
  FPlan.Backtest.End_Date = end;
  FCBacktest.EndDate->setText(DateText(end));
  SetWarningWorstRun();
}

// ---------------------------------------------------------------- worst run

bool TTABGameplan::SetWarningWorstRun() {
  TFGameplans plan = FPlan;
  plan.WorstRun.IsSelected = FCWorstRun.swSelect->isChecked();
  plan.Risks.HoldingInfinite = FCRisks.HoldingInfinite->isChecked();
  plan.Risks.HoldingPeriodWeeks = FCRisks.HoldingPeriod->value();
  plan.Backtest.Start_Date = ParseDate(FCBacktest.StartDate);
  plan.Backtest.End_Date = ParseDate(FCBacktest.EndDate);
  const std::string warning = WarningWorstRun(plan);
  FCWorstRun.lbWarning->setText(QString::fromStdString(warning));
  FCWorstRun.lbWarning->setVisible(!warning.empty());
  return !warning.empty();
}

void TTABGameplan::UpdateWorstrunControls() {
  FCWorstRun.cbCriterion->setEnabled(!FCRisks.Weighting.swSwitch->isChecked() &&
                                     FCWorstRun.swSelect->isChecked());
  SetWarningWorstRun();
}

// ---------------------------------------------------------------- broker

void TTABGameplan::UpdateBrokerSettings() {
  // A tutorial plan brings its example broker; without it the active one stays.
  if (!TTutorials::IsTutorial(FPlan.Name) || !TTutorials::SelectBroker(FDb, FPlan.Name))
    FDb.BrokerSelect();
  const TFBroker& broker = FDb.Broker();
  FCBacktest.BrokerBox->setTitle(
      QString::fromStdString("Broker: " + broker.Name).replace("&", "&&"));
  FCBacktest.InitialMargin->setValue(broker.InitialMarginRequirement);
  FCBacktest.TransactionCosts->setValue(broker.TransactionCosts);
  FCBacktest.BorrowCosts->setValue(broker.StockBorrowingCosts);
  FCBacktest.DividendTax->setValue(broker.DividendTax);
  FCBacktest.CollateralRatio->setValue(broker.ShareCollateralRatio);
  UpdateInitialInvestment();
}

// ---------------------------------------------------------------- verify, save, delete

bool TTABGameplan::Verify(TErrorList& AErrors) {
  GetControls();
  const int size = FDb.WatchlistSize(FPlan.Watchlist);
  TTradeDate start, end;
  HistoryPeriod(start, end);
  return FPlan.Verify(AErrors, end, size);
}

bool TTABGameplan::Changed() {
  if (FPlan.idGameplan <= 0) return true;
  TFGameplans stored;
  std::string warning;
  // A row that is gone (or cannot be read) counts as changed.
  if (!GameplanLoad(FDb, stored, FPlan.idGameplan, warning) ||
      stored.idGameplan != FPlan.idGameplan)
    return true;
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
  const QString title = FDb.GameplanID(name) > 0 ? "Gameplan already exists"
                        : !name.empty()          ? "Save gameplan"
                                                 : "Enter a name for gameplan";
  const bool entered = OnSaveAs ? OnSaveAs(name, title) : TSaveAsDlg::Execute(name, title, this);
  if (!entered || name.empty()) return false;
  if (TTutorials::IsTutorial(name)) {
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
    FillPlanList(name);
  } catch (const std::exception& e) {
    ReportError({e.what()});
    return false;
  }
  return true;
}

bool TTABGameplan::Delete() {
  const int index = FPlanSelect->currentIndex();
  if (index < 0 || FPlanSelect->currentData().toInt() <= 0) return false;
  const std::string name = FPlanSelect->currentText().toStdString();
  if (!Confirm("Are you sure to delete \"" + name + "\"?")) return false;
  FDb.GameplanDelete(name);
  Init();
  const bool suppressed = FSuppressSetControls;
  FSuppressSetControls = true;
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
    Load(true);
    return false;
  }
  // The previous run's threads read the quotes without locks: they end
  // before the quotes may be loaded again.
  if (OnStopReaders) {
    OnStopReaders();
  } else {
    ActiveThreadList().TerminateAll();
    ActiveThreadList().KillAll();
  }
  if (!FQuotes.Verify() && !TLoadQuotes::Execute(FQuotes, {}, this)) {
    if (!FQuotes.LoadError().empty()) AErrors.push_back(FQuotes.LoadError());
  }
  if (FQuotes.DataAvailable() == qdBackup || FDb.CollectionUnfinished())
    AErrors.push_back(TPMDatabase::CollectionUnfinishedText);
  else if (FQuotes.DataAvailable() != qdNormal)
    AErrors.push_back("Error: Backup load!");
  return AErrors.empty();
}

void TTABGameplan::AutoSave() {
  const bool changed = Changed();
  if (changed) FPlan.Name = TAutoSave::GetName(FPlan.Name);
  GameplanSave(FDb, FPlan, changed);
  if (FPlanSelect->findText(QString::fromStdString(FPlan.Name)) < 0)
    FillPlanList(FPlan.Name);
  else
    SelectPlanName(FPlan.Name);
}

bool TTABGameplan::Run() {
  if (FRunning) return false;
  FRunning = true;
  RunButton->setEnabled(false);
  struct TEnd {
    TTABGameplan* Tab;
    ~TEnd() {
      Tab->FRunning = false;
      Tab->RunButton->setEnabled(true);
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
    errors.push_back(TPMDatabase::IsLockConflict(e) &&
                             TPMDatabase::CollectionUnderway(FDb.Filename())
                         ? TPMDatabase::CollectionUnfinishedText
                         : e.what());
  } catch (const std::exception& e) {
    errors.push_back(e.what());
  }
  if (errors.empty()) return true;
  errors.push_back("");
  errors.push_back("Backtest will abort");
  ReportError(errors);
  return false;
}

void TTABGameplan::Clear() {
  if (OnClearPerformance) OnClearPerformance();
}

// ---------------------------------------------------------------- restore

void TTABGameplan::BeforeRestore() {
  Clear();
  FExchangeItems->Clear();
  FSectorItems->Clear();
}

void TTABGameplan::AfterRestore() {
  for (TCheckedListboxItems* items : {FExchangeItems, FSectorItems, FSecurityItems})
    items->Initialize();
  FPlan.idGameplan = 0;
}

}  // namespace orv
