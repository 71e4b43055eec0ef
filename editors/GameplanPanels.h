// The sections of the game plan tab, one class each: a section builds its
// controls, fills them from its own part of the plan record and reads them
// back. What one section's change does to another (the trade kind against
// ranking, the holding period against optimal weighting, the warnings) is the
// tab's wiring, not the sections'.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "engine/Gameplan.h"
#include "store/Watchlist.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace orv {

class TCheckedListboxItems;
class TExpander;
class TKovoSelectRange;
class TPMDatabase;
struct TFBroker;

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

// "Watchlist details" and "Watchlist screener", and the watch list's name,
// screened size and screener dot in the tab's header.
class TGPWatchlistPanel {
 public:
  explicit TGPWatchlistPanel(TPMDatabase& ADb);
  TGPWatchlistPanel(const TGPWatchlistPanel&) = delete;
  TGPWatchlistPanel& operator=(const TGPWatchlistPanel&) = delete;

  const TGPWatchlistControls& Controls() const { return FC; }
  TExpander* Details() const { return FC.expWL; }
  TExpander* Screener() const { return FC.expWLFilter; }
  void AddHeaderTo(QHBoxLayout* AHeader) const;

  // The stored watch lists, none selected.
  void FillList();
  void SetControls(const TGPWatchlist& AWatchlist);
  // The watch-list part and the list's name.
  void GetControls(TFGameplans& APlan) const;
  // The screened size in the header.
  void ShowSize(int ASize);
  // The name in the header and the counts of "Summary".
  void ShowSummary(const QString& AName, const TWatchlistSummary& ASummary);
  // The catalogue lists go before the database object does and come back after.
  void ClearFilters();
  void InitializeFilters();

  // A screener entry, its switch or "Include inactive stocks" changed.
  std::function<void()> OnFilterChange;

 private:
  TPMDatabase& FDb;
  TGPWatchlistControls FC;
  TCheckedListboxItems* FExchangeItems = nullptr;
  TCheckedListboxItems* FSectorItems = nullptr;
  TCheckedListboxItems* FSecurityItems = nullptr;
};

// "Screening rules and ranking".
class TGPRulesPanel {
 public:
  TGPRulesPanel();
  TGPRulesPanel(const TGPRulesPanel&) = delete;
  TGPRulesPanel& operator=(const TGPRulesPanel&) = delete;

  const TGPScreeningControls& Controls() const { return FC; }
  TExpander* Expander() const { return FExpander; }

  void SetControls(const TGPRules& ARules);
  void GetControls(TGPRules& ARules) const;
  // Turns a switch back off (or on) without raising its handlers.
  void RefuseMAR();
  void KeepRanking();

 private:
  TGPScreeningControls FC;
  TExpander* FExpander = nullptr;
};

// "Risk reduction", with optimal weighting.
class TGPRisksPanel {
 public:
  TGPRisksPanel();
  TGPRisksPanel(const TGPRisksPanel&) = delete;
  TGPRisksPanel& operator=(const TGPRisksPanel&) = delete;

  const TGPRiskControls& Controls() const { return FC; }
  TExpander* Expander() const { return FExpander; }

  void SetControls(const TGPRisks& ARisks);
  void GetControls(TGPRisks& ARisks) const;
  TTrade Trade() const;
  // The short/long ratio as a fraction.
  double HedgeRatio() const;
  // Shows and hides what only a hedged trade has.
  void ShowTrade(TTrade ATrade);
  void ShowWeightingEndDate(TTradeDate ADate);
  // Turns a control back without raising its handlers.
  void SetTradeQuietly(int ATrade);
  void KeepFiniteHolding();
  void RefuseWeighting();

 private:
  TGPRiskControls FC;
  TExpander* FExpander = nullptr;
};

// "Back test": investment, benchmark, positions, worst-run timing and the
// broker's terms, and the validation period in the tab's header. New rows go
// into Content().
class TGPBacktestPanel {
 public:
  TGPBacktestPanel();
  TGPBacktestPanel(const TGPBacktestPanel&) = delete;
  TGPBacktestPanel& operator=(const TGPBacktestPanel&) = delete;

  const TGPBacktestControls& Controls() const { return FC; }
  const TGPWorstRunControls& WorstRun() const { return FCWorstRun; }
  TExpander* Expander() const { return FExpander; }
  QVBoxLayout* Content() const;
  void AddPeriodTo(QHBoxLayout* AHeader) const;

  void SetControls(const TGPBacktest& ABacktest);
  void GetControls(TGPBacktest& ABacktest) const;
  void SetWorstRun(const TGPWorstRun& AWorstRun);
  // Switch and criterion; the warning is the tab's.
  void GetWorstRun(TGPWorstRun& AWorstRun) const;
  TTradeDate StartDate() const;
  TTradeDate EndDate() const;
  void ShowStartDate(TTradeDate ADate);
  void ShowEndDate(TTradeDate ADate);
  std::int32_t InitialCapital() const;
  void ShowBroker(const TFBroker& ABroker);
  // Shows the broker terms that apply to the trade kind.
  void ShowTrade(TTrade ATrade);
  void ShowPositions(double ALong, double AShort, double AMargin);
  void ShowWorstRunWarning(const std::string& AWarning);

 private:
  TGPBacktestControls FC;
  TGPWorstRunControls FCWorstRun;
  TExpander* FExpander = nullptr;
};

// "Stocks summary".
class TGPStocksSummaryPanel {
 public:
  TGPStocksSummaryPanel();
  TGPStocksSummaryPanel(const TGPStocksSummaryPanel&) = delete;
  TGPStocksSummaryPanel& operator=(const TGPStocksSummaryPanel&) = delete;

  const TStocksSummaryControls& Controls() const { return FC; }
  TExpander* Expander() const { return FExpander; }
  void Show(const TWatchlistSummary& ASummary);

 private:
  TStocksSummaryControls FC;
  TExpander* FExpander = nullptr;
};

}  // namespace orv
