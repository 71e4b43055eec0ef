// The portfolio a back test ends with, as the portfolio area shows it and the
// latest-portfolio export writes it: the rebalancing dates, and per
// weighting the ratio and the number of shares of every stock.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/Csv.h"
#include "core/TradeDate.h"
#include "engine/Gameplan.h"
#include "engine/Ranking.h"
#include "engine/StockList.h"
#include "engine/Wallet.h"  // TDayValueSource

namespace orv {

class TPortfolioHandler;
class TQuotesManager;
class TSnP500;
class TSymbolLookupList;

// Bit set of TWeighting values.
using TWeightingSet = unsigned;
inline constexpr TWeightingSet WeightingBit(TWeighting A) { return 1u << static_cast<unsigned>(A); }

// Sizes of the portfolio grid: 20 rows of 21 units, a designed "Symbol"
// column of 80 and three weighting columns of 50.
struct TPortfolioGridMetrics {
  static constexpr int GridRows = 20;
  static constexpr int RowHeight = 21;
  static constexpr int SymbolWidth = 80;
  static constexpr int WeightingWidth = 50;

  int VisibleRows = 0;
  int VisibleCols = 0;  // columns inside the grid, "Symbol" included
  int Height = 0;
  int Width = 0;
  bool ScrollVisible = false;
  int ScrollMax = 0;
  int ScrollSmallChange = GridRows / 2;

  // For ACount stocks, with or without optimal-weighting ratios.
  static TPortfolioGridMetrics Of(int ACount, bool ACustom);
};

class TLatestPortfolio {
 public:
  // Takes the handler's last portfolio: its plan, picks and week; the day
  // values come from AQuotes, which must outlive this object.
  bool Initialize(const TPortfolioHandler& AHandler, const TQuotesManager& AQuotes,
                  const TSnP500& AIndex, double AInvestmentPerStock, const TOWRatios* ARatios);
  // The same from parts: APortfolio (may be nullptr) of APortfolioWeek.
  // ADayValues and ARatios are read later and must outlive this object.
  void Initialize(const TFGameplans& APlan, const TPortfolio* APortfolio, int APortfolioWeek,
                  const TDayValueSource& ADayValues, const TSnP500& AIndex,
                  const TSymbolLookupList& ASymbols, double AInvestmentPerStock,
                  const TOWRatios* ARatios);
  void Clear();

  int Count() const { return FStocks.Count(); }
  const std::string& Symbol(int AIndex) const {
    return FSymbols.at(static_cast<std::size_t>(AIndex));
  }
  // "0.00" of the stock's rank ratio; empty without that weighting.
  std::string Ratio(int AIndex, TWeighting AWeighting) const;
  // The number of shares truncated toward zero (negative when short); empty
  // without that weighting or without a usable Friday price.
  std::string Number(int AIndex, TWeighting AWeighting) const;

  // "Symbol,Ratio,Number" and one line per stock; nothing without stocks.
  std::vector<std::string> GetPortfolio(TWeighting AWeighting) const;

  int PortfolioWeek() const { return FPortfolioWeek; }
  TTradeDate PortfolioDate() const { return FPortfolioDate; }
  TWeightingSet WeightingOptions() const { return FWeightingOptions; }
  bool CustomSelected() const { return FCustomSelected; }
  bool MondayAvailable() const { return FMondayAvailable; }
  // "d mmm yyyy" of the Monday after the portfolio week.
  const std::string& CurrentText() const { return FCurrentText; }
  // The Monday after the next rebalancing Friday; empty for "Hold".
  const std::string& NextText() const { return FNextText; }
  // The provider's data reach the next rebalancing Friday (shown in red).
  bool NextDue() const { return FNextDue; }
  // The next rebalancing Friday; empty for "Hold".
  TTradeDate NextFriday() const { return FNextFriday; }
  // Decides NextDue by AProviderEnd instead of the index's provider end date.
  void SetProviderEnd(TTradeDate AProviderEnd) {
    FNextDue = FNextFriday.IsValid() && AProviderEnd.IsValid() && AProviderEnd >= FNextFriday;
  }
  // "Investment objective: " and the criterion, empty without ratios.
  const std::string& ObjectiveText() const { return FObjectiveText; }
  const std::string& PlanName() const { return FPlanName; }

 private:
  std::unique_ptr<TDayValueSource> FQuotesValues;  // the loaded quotes' adaptor
  std::vector<std::string> FSymbols;
  TStockList FStocks;
  std::array<std::unique_ptr<TRankNumbers>, 3> FRankNumbers;
  int FPortfolioWeek = 0;
  TTradeDate FPortfolioDate;
  TTradeDate FNextFriday;
  TWeightingSet FWeightingOptions = 0;
  bool FCustomSelected = false;
  bool FMondayAvailable = false;
  bool FNextDue = false;
  std::string FCurrentText, FNextText, FObjectiveText, FPlanName;
};

// The text of the latest-portfolio file: "Gameplan,", "Date,", "Weighting,",
// an empty line and the portfolio lines; the plan name quoted as a CSV field.
std::string LatestPortfolioText(const std::string& AGameplan, TTradeDate ADate,
                                TWeighting AWeighting, const std::vector<std::string>& APortfolio);
// The proposed file name Gameplan + "_" + Datum + ".csv", made safe.
std::string LatestPortfolioFileName(const std::string& AGameplan, const std::string& ADatum);

// Writes AText to APath (replacing it); raises std::runtime_error naming the
// path when the file cannot be created or written.
void WriteTextFile(const std::string& APath, const std::string& AText);

}  // namespace orv
