// TWallet: one simulated account following a game plan week by week - it
// values the holdings, credits dividends less tax, charges borrowing fees on
// shorts, rebalances every holding period and keeps the statistics a curve is
// judged by.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CurveStatistics.h"
#include "core/DrawDown.h"
#include "core/RecordList.h"
#include "engine/Account.h"
#include "engine/Curves.h"
#include "engine/Gameplan.h"
#include "engine/Ranking.h"
#include "engine/StockList.h"
#include "store/Broker.h"

namespace orv {

class TQuotesManager;
class TSnP500;

// Where a wallet reads a stock's day values: the Friday values of a portfolio
// week and the Monday values of the week after (nullptr where not valid).
class TDayValueSource {
 public:
  virtual ~TDayValueSource() = default;
  virtual void GetDayValues(TShareData& AData, int APortfolioWeek, int AidMem) const = 0;
};

// The loaded quotes as a day-value source.
class TQuotesDayValues : public TDayValueSource {
 public:
  explicit TQuotesDayValues(const TQuotesManager& AQuotes) : FQuotes(AQuotes) {}
  void GetDayValues(TShareData& AData, int APortfolioWeek, int AidMem) const override;

 private:
  const TQuotesManager& FQuotes;
};

// What every wallet of a back test reads and nothing changes while they run.
struct TWalletEnvironment {
  const TDayValueSource* Quotes = nullptr;
  const TSnP500* Index = nullptr;
  TFBroker Broker = TFBroker::Defaults();
};

struct TWalletValue {
  TTradeDate Datum;
  double NetCashValue = 0;
  double NetLiquidationValue = 0;

  void Clear() { *this = TWalletValue(); }
};

struct TYearToDate {
  std::uint16_t Year = 0;
  TWalletValue CurrentWallet;
  TWalletValue EndOfYearWallet;
  int CurrentPFSize = 0;
  int EndOfYearPFsize = 0;
};

struct TWalletStatistics {
  TTradeDate FirstTrade;
  TTradeDate LastTrade;
  TInvestment Investment = tiCompound;
  TWeighting Weighting = twEqual;
  double InitialCapital = 0;
  double FinalCapital = 0;
  int NoTransaction = 0;
  int Transactions = 0;
  TCurveStatistics Curve;
  // Both growth rates over the period of the reward (which is the CAGR for
  // compound and the EAR for constant investment).
  double CAGR = 0;
  double EAR = 0;
};

// The running statistics of one wallet.
class TStatisticData {
 public:
  TStatisticData(double AInitialCapital, TInvestment AInvestment);

  // One rebalancing; ignored without a valid date. The first one only marks
  // the start.
  void Update(int AWeek, TTradeDate ADate, double ANLV, int AClosedPositions,
              int AStocksInPortfolio);
  // The first call takes the initial capital as the end-of-year reference.
  void UpdateYearToDate(TTradeDate ADate, const TWalletValue& AValue, int APFSize);

  double InitialCapital() const { return FInitialCapital; }
  TInvestment Investment() const { return FInvestment; }
  double HPLiquidationValue() const { return FHPLiquidationValue; }
  int HoldingPeriods() const { return FHoldingPeriods; }
  const TYearToDate& YearToDate() const { return FYearToDate; }
  int TotalStocksInPortfolios() const { return FTotalStocksInPortfolios; }
  int TotalClosedPositions() const { return FTotalClosedPositions; }
  TTradeDate FirstTrade() const { return FFirstTrade; }
  TTradeDate LastTrade() const { return FLastTrade; }
  int FirstWeek() const { return FFirstWeek; }
  int PortfolioWins() const { return FPortfolioWin; }
  double DrawDown() const { return FDrawDown.Max(); }
  double DrawDownWeekly() const { return FDrawDownWK.Max(); }

  double LastTradeValue = 0;
  int PositivePicks = 0;
  int PickCount = 0;
  int Transactions = 0;
  int Notransactions = 0;

  // Constant investment only: fed with every week's NLV.
  void WeeklyValue(double ANLV);

 private:
  double FInitialCapital;
  TInvestment FInvestment;
  double FHPLiquidationValue = 0;
  int FHoldingPeriods = 0;
  TYearToDate FYearToDate;
  int FTotalStocksInPortfolios = 0;
  int FTotalClosedPositions = 0;
  TTradeDate FFirstTrade;
  TTradeDate FLastTrade;
  std::uint16_t FFirstWeek = 0;
  int FPortfolioWin = 0;
  bool FStarted = false;
  TDrawDown FDrawDown;
  TDrawDown FDrawDownWK;
};

struct TRankProfit {
  std::int16_t rank = 0;
  double profit = 0;
};

class TRankProfitList : public TRecordList<TRankProfit> {};

class TWallet {
 public:
  // AEnvironment must outlive the wallet.
  TWallet(const TFGameplans& AGameplan, const TCurveParam& ACurve, TWalletCalculationMode AMode,
          bool ADefaultStockUpdate, const TWalletEnvironment& AEnvironment);

  // The weekly valuation; false ends the curve (no trading date, bail-out,
  // or a broker whose margin rules allow no position).
  bool Update(int AWeek, bool IsTrade = false);
  // Valuation and rebalancing onto APortfolio (nullptr: an empty portfolio);
  // AList, when given, receives each held position's profit by rank.
  bool Update(int AWeek, const TPortfolio* APortfolio, TRankProfitList* AList = nullptr);

  TRiskReward GetRiskReward() const;
  // AEar false: the compound rate, true: the simple annualised rate.
  double GetReward(bool AEar) const;
  TWalletStatistics GetWalletStatistics() const;
  double GetInitialCapital() const { return FAccount.InitialCapital(); }

  const TWalletValue& Value() const { return FWalletValue; }
  const TAccount& Account() const { return FAccount; }
  const TStockList& Stocks() const { return FStocks; }
  const TStatisticData& StatData() const { return FStatData; }
  bool BailOut() const { return FBailOut; }
  // The last valuation of a Monday curve used Friday values (end of the data).
  bool SubstituteFridayForMonday() const { return FSubstituteFridayForMonday; }
  bool WholeShares() const { return FWholeShares; }

 private:
  bool UpdateQuotes();
  void UpdatePickingAccuracy();
  void ClosePositions();
  void OpenPositionsDefault();
  void OpenPositionsAdjust();
  // The last valid day values of a stock (kept across weeks without values).
  const TShareDayData*& LastDay(TMemID AidMem);

  TFGameplans FGamePlan;
  TCurve FCurve;
  TTrade FTrade;
  int FWeek = 0;
  const TWalletEnvironment& FEnv;
  TAccount FAccount;
  bool FBailOut = false;
  double FBailoutValue = 0;
  TWalletCalculationMode FCalculationMode;
  TInvestment FInvestment;
  TWeighting FWeighting;
  TRankNumbers FRankNumbers;
  TTradingDays FDay;
  TStatisticData FStatData;
  TStockList FStocks;
  TStockList FToClose;
  TStocklistUpdateProcedure FStocklistUpdate;
  double FTransactionCosts = 0;
  double FTaxRatio = 1;
  TWalletValue FWalletValue;
  bool FSubstituteFridayForMonday = false;
  bool FWholeShares = false;
  std::vector<const TShareDayData*> FLastDay;
};

// The curves that trade whole shares (the others hold fractions).
bool TradesWholeShares(TCurve ACurve);

}  // namespace orv
