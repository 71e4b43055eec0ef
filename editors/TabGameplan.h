// TTABGameplan: the "Game plan" tab, the editor of game plans. It keeps one
// working copy of the plan (FPlan), mirrors it in its controls, saves,
// deletes and auto-saves plans, and prepares a back test whose result the
// main window shows on the performance tab.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "engine/Gameplan.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace orv {

class TCheckedListboxItems;
class TExpander;
class TKovoSelectRange;
class TPMDatabase;
class TQuotesManager;

struct TRankingControls {
  QCheckBox* AdaptiveStockCounting = nullptr;
  QSpinBox* Long = nullptr;
  QSpinBox* Short = nullptr;
  QCheckBox* Select = nullptr;
  QWidget* SwitchLayout = nullptr;
  QCheckBox* SelectLong = nullptr;
  QComboBox* SelectFallOrClimb = nullptr;
};

struct TGPScreeningControls {
  TKovoSelectRange* ADTL = nullptr;
  TKovoSelectRange* USP = nullptr;
  TKovoSelectRange* ASP = nullptr;
  TKovoSelectRange* MAR = nullptr;
  TKovoSelectRange* Trend = nullptr;
  QSpinBox* WeeksInTrend = nullptr;
  QWidget* WeeksInTrendRow = nullptr;
  TRankingControls Ranking;
};

struct TGPWeightingControls {
  QCheckBox* swSwitch = nullptr;
  QWidget* SwitchLayout = nullptr;
  QWidget* loTechnique = nullptr;
  QComboBox* cbCriterion = nullptr;
  QPushButton* btnAutoSelect = nullptr;
  QRadioButton* rbLongThenShort = nullptr;
  QRadioButton* rbRankByRank = nullptr;
  QLabel* lbEndDate = nullptr;
  QLineEdit* edStartDate = nullptr;
  QSpinBox* nbSetup = nullptr;
  QDoubleSpinBox* nbLimit = nullptr;
};

struct TLongevityControls {
  QCheckBox* Select = nullptr;
  QSpinBox* Weeks = nullptr;
};

struct TGPRiskControls {
  QSpinBox* PFSize = nullptr;
  TLongevityControls Longevity;
  QSpinBox* HoldingPeriod = nullptr;
  QRadioButton* HoldingInfinite = nullptr;
  QRadioButton* HoldingFinite = nullptr;
  QComboBox* Trade = nullptr;
  QWidget* loHedged = nullptr;
  QDoubleSpinBox* HedgeRatio = nullptr;
  QComboBox* cbPriceWeighting = nullptr;
  TGPWeightingControls Weighting;
};

struct TGPWatchlistControls {
  QComboBox* cbSelect = nullptr;
  QSpinBox* nbWLSize = nullptr;
  QSpinBox* nbActive = nullptr;
  QSpinBox* nbNotActive = nullptr;
  QSpinBox* nbNoData = nullptr;
  QCheckBox* cbNotActive = nullptr;
  QRadioButton* rbWL = nullptr;
  QRadioButton* rbGWL = nullptr;
  QLineEdit* edWatchlist = nullptr;
  QSpinBox* nbWLSizeFiltered = nullptr;
  QLabel* rrFilterWarning = nullptr;  // the orange dot
  QPushButton* btnWLEdit = nullptr;
  QListWidget* lbGWLSectors = nullptr;
  QListWidget* lbGWLExchanges = nullptr;
  QListWidget* lbGWLSecurities = nullptr;
  QCheckBox* cbFilters = nullptr;  // the screener's check box
  TExpander* expWL = nullptr;
  TExpander* expWLFilter = nullptr;
};

struct TGPWorstRunControls {
  QWidget* gbWorstrun = nullptr;
  QCheckBox* swSelect = nullptr;
  QComboBox* cbCriterion = nullptr;
  QLabel* lbWarning = nullptr;
};

struct TGPBacktestControls {
  QLineEdit* StartDate = nullptr;
  QLineEdit* EndDate = nullptr;
  QPushButton* SelectStartDate = nullptr;
  QPushButton* SelectEndDate = nullptr;
  QLabel* StartDateError = nullptr;  // the overlap warning
  QDoubleSpinBox* InitialCapital = nullptr;
  QLineEdit* ShortPos = nullptr;
  QLineEdit* LongPos = nullptr;
  QLineEdit* MarginPos = nullptr;
  QLabel* InitialInvestmentWarning = nullptr;
  QComboBox* cbBenchMark = nullptr;
  QGroupBox* BrokerBox = nullptr;
  QDoubleSpinBox* TransactionCosts = nullptr;
  QSpinBox* DividendTax = nullptr;
  QSpinBox* InitialMargin = nullptr;
  QDoubleSpinBox* BorrowCosts = nullptr;
  QSpinBox* CollateralRatio = nullptr;
  QWidget* InitialMarginRow = nullptr;
  QWidget* BorrowCostsRow = nullptr;
  QWidget* CollateralRatioRow = nullptr;
};

// "Stocks summary": the general watch list's counts, filled on entering the tab.
struct TStocksSummaryControls {
  QSpinBox* Listed = nullptr;
  QSpinBox* Active = nullptr;
  QSpinBox* ADR = nullptr;
  QSpinBox* Inactive = nullptr;
  QSpinBox* NoData = nullptr;
  QSpinBox* TimeOuts = nullptr;
};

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

  // ---- controls
  QComboBox* FPlanSelect = nullptr;
  QPushButton* SaveButton = nullptr;
  QPushButton* DeleteButton = nullptr;
  QPushButton* RunButton = nullptr;
  QPushButton* URLButton = nullptr;
  TGPScreeningControls FCRules;
  TGPRiskControls FCRisks;
  TGPWatchlistControls FCWatchlist;
  TGPWorstRunControls FCWorstRun;
  TGPBacktestControls FCBacktest;
  TStocksSummaryControls FCSummary;
  TExpander* FExpRules = nullptr;
  TExpander* FExpRisks = nullptr;
  TExpander* FExpBacktest = nullptr;
  TExpander* FExpSummary = nullptr;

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
  TCheckedListboxItems* FExchangeItems = nullptr;
  TCheckedListboxItems* FSectorItems = nullptr;
  TCheckedListboxItems* FSecurityItems = nullptr;
  bool FUpdating = false;
  bool FSuppressSetControls = false;
  int FPreviousTrade = ttLong;
  bool FRunning = false;  // a click during the load's progress window starts no second run
};

}  // namespace orv
