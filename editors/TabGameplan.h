// TTABGameplan: the "Game plan" tab, the editor of game plans. It keeps one
// working copy of the plan (FPlan), which its sections (editors/GameplanPanels)
// show and read part by part; it keeps the plan list, saves, deletes and
// auto-saves plans, wires what one section's change does to another, and
// prepares a back test whose result the main window shows on the performance tab.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "editors/GameplanPanels.h"
#include "engine/Gameplan.h"

class QComboBox;
class QPushButton;

namespace orv {

class TPMDatabase;
class TQuotesManager;
class TSweepDialog;

class TTABGameplan : public QWidget {
  Q_OBJECT
 public:
  enum TMessageKind { mkError, mkWarning };

  // Option bits of the expanders' states.
  static constexpr int BitRules = 8, BitRisks = 9, BitWatchlist = 10, BitScreener = 11,
                       BitBacktest = 12, BitSummary = 13;

  TTABGameplan(TPMDatabase& ADb, TQuotesManager& AQuotes, QWidget* AParent = nullptr);
  ~TTABGameplan() override;

  // Refills the plan and watch-list lists and loads the selected plan.
  void Init();
  void Done() {}
  // Clears the performance view.
  void Clear();
  bool Save();
  bool Delete();
  bool Run();
  // Validation, the tutorial refusal, stopping the previous run's readers and
  // loading the quotes behind the progress window. True when the run may go on.
  bool PrepareRun(TErrorList& AErrors);
  void AutoSave();
  bool Verify(TErrorList& AErrors);
  // One error dialog, "Gameplan error:" and a line each; false for an empty list.
  bool ReportError(const TErrorList& AErrors);
  // The plan differs from its stored version (a missing row counts as changed).
  bool Changed();
  void BeforeRestore();
  void AfterRestore();
  void UpdateBrokerSettings();
  void SaveAsURL() {}
  // Fills "Stocks summary" from the general watch list's counts.
  void UpdateStocksSummary();
  // "Sweep…": opens (or raises) the sweep window over the plan as edited.
  void OpenSweep();
  // Stops and joins a running sweep (its workers read the quotes).
  void StopSweep();
  // A sweep's variant becomes the working plan, an unsaved change of the
  // plan it was made from.
  void LoadVariant(const TFGameplans& APlan);

  const TFGameplans& Plan() const { return FPlan; }
  void SetControls();
  void GetControls();
  void Load(bool ASilent);

  // ---- handlers (public so that tests drive them as the controls do)
  void OnSelectTradeChange(bool AFromUser = true);
  void OnRankingSelectSwitch();
  void OnHPChange(bool AFromFiniteRadio);
  void OnWeightingSwitch();
  void OnWeightingStartDateClick();
  void OnWeightingAutoselectClick();
  void OnBacktestDateClick(bool AStart);
  void OnBacktestStartdateClick();
  void OnBacktestEnddateClick();
  void UpdateWeightingEnddate();
  void UpdateInitialInvestment();
  void SetWarningADTLInitialCapital();
  bool SetWarningWorstRun();
  void UpdateWorstrunControls();
  void UpdateFilteredWatchlistSize();
  void UpdateWatchlistSummary();

  // ---- seams the main window (and the tests) wire
  // Runs the plan on the performance tab; answers an error text or "".
  std::function<std::string(const TFGameplans&)> OnRunPerformance;
  // After a successful "Run" (the main window shows the performance tab).
  std::function<void()> OnRunSucceeded;
  // Stops and joins the threads that read the quotes (the previous run's).
  std::function<void()> OnStopReaders;
  // Clears or closes the performance view.
  std::function<void()> OnClearPerformance;
  // Message dialogs; tests record them instead.
  std::function<void(TMessageKind, const std::string&)> OnMessage;
  std::function<bool(const std::string&)> OnConfirm;
  std::function<bool(std::string&, const QString&)> OnSaveAs;

  // ---- the plan list, its buttons and the sections (tests reach the controls here)
  QComboBox* PlanSelect() const { return FPlanSelect; }
  QPushButton* SaveButton() const { return FSaveButton; }
  QPushButton* DeleteButton() const { return FDeleteButton; }
  QPushButton* RunButton() const { return FRunButton; }
  QPushButton* SweepButton() const { return FSweepButton; }
  // The sweep window once opened, else nullptr.
  TSweepDialog* Sweep() const { return FSweep; }
  TGPWatchlistPanel& Watchlist() const { return *FWatchlist; }
  TGPRulesPanel& Rules() const { return *FRules; }
  TGPRisksPanel& Risks() const { return *FRisks; }
  TGPBacktestPanel& Backtest() const { return *FBacktest; }
  TGPStocksSummaryPanel& Summary() const { return *FSummary; }

 private:
  void CreateControls();
  void WireHandlers();
  void BindExpander(TExpander* AExpander, int ABit);
  void FillPlanList(const std::string& ASelect);
  void FillWatchlistList();
  void SetControlsWatchlist();
  void GetControlsWatchlist();
  void OnSelectWatchlistChange();
  void OnRBWLChange();
  void OnWLEditClick();
  void OnOptimizeCriterionChange(QComboBox* AList);
  void OnMARSwitch();
  void ShowMessage(TMessageKind AKind, const std::string& AText);
  // A refusal's message, shown once the event that caused it has ended.
  void ShowLater(TMessageKind AKind, const std::string& AText);
  bool Confirm(const std::string& AText);
  void HistoryPeriod(TTradeDate& AStart, TTradeDate& AEnd);
  void SelectPlanName(const std::string& AName);
  // The tutorial rules the tab applies when a plan is loaded or compared.
  void ApplyTutorialEndDate(TFGameplans& APlan);

  TPMDatabase& FDb;
  TQuotesManager& FQuotes;
  TFGameplans FPlan;
  std::unique_ptr<TGPWatchlistPanel> FWatchlist;
  std::unique_ptr<TGPRulesPanel> FRules;
  std::unique_ptr<TGPRisksPanel> FRisks;
  std::unique_ptr<TGPBacktestPanel> FBacktest;
  std::unique_ptr<TGPStocksSummaryPanel> FSummary;
  QComboBox* FPlanSelect = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FDeleteButton = nullptr;
  QPushButton* FRunButton = nullptr;
  QPushButton* FURLButton = nullptr;  // hidden: plans are not shared as addresses
  QPushButton* FSweepButton = nullptr;
  TSweepDialog* FSweep = nullptr;  // a child window of the tab
  bool FUpdating = false;
  bool FSuppressSetControls = false;
  int FPreviousTrade = ttLong;
  bool FRunning = false;  // a click during the load's progress window starts no second run
};

}  // namespace orv
