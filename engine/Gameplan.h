// TFGameplans: the complete definition of one investment strategy - watch
// list, screening rules and ranking, risk reduction with optional optimal rank
// weighting, worst-run analysis and validation period - with its defaults, the
// equality tests that tell whether a plan was changed, its derived values and
// the validation that runs before every back test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/TradeDate.h"
#include "engine/Curves.h"
#include "engine/GameplanTypes.h"
#include "engine/SelectValues.h"
#include "store/Broker.h"
#include "store/Watchlist.h"

namespace orv {

// Trend ranking: trend-reversion (Fallers) or trend-following over a short
// and an optional long period.
struct TSurvivalTurns {
  bool IsSelected = false;
  bool Fallers = true;
  bool PlaceHolder = false;  // reserved
  bool LongSelected = false;
  std::int32_t Long = 2;   // weeks
  std::int32_t Short = 1;  // weeks
  bool AdaptiveStockCounting = false;

  void Defaults();
  bool IsSame(const TSurvivalTurns& A, TTrade ATrade) const;
};

struct TGPRules {
  TKovoSelectValues ADTL;   // trading liquidity, M$
  TKovoSelectValues USP;    // historical (unadjusted) share price, $
  TKovoSelectValues ASP;    // adjusted share price, $
  TKovoSelectValues MAR;    // reward/risk
  TKovoSelectValues TREND;  // trend, %
  std::int32_t WeeksInTrend = 13;
  TSurvivalTurns SurvivalTurns;

  void Defaults();
  bool IsSame(const TGPRules& A, TTrade ATrade) const;
};

// The minimum listing age of a stock.
struct Tlongevity {
  bool IsSelected = false;
  std::int32_t Weeks = 52;
};

// Optimal rank weighting.
struct TGPWeighting {
  bool IsSelected = false;
  bool AutoSelect = false;
  bool LongThenShort = true;  // "First long then short", else "Rank by rank"
  TOptimizeCriterion Criterion = tcRiskReward;
  TTradeDate StartDate;  // start of the setup period
  std::int32_t LearningPeriodHPs = 9;
  std::int32_t PlaceHolder = 0;  // reserved
  std::int32_t Threshold = 0;    // low limit of a weight, in hundredths

  // Leaves AutoSelect, StartDate and PlaceHolder as they are.
  void Defaults();
  bool IsSame(const TGPWeighting& A, TTrade ATrade) const;
};

inline constexpr std::int32_t InfiniteHoldingPeriod = 0x7FFF;

struct TGPRisks {
  std::int32_t PFSize = 12;
  std::int32_t HoldingPeriodWeeks = 1;
  bool HoldingInfinite = false;  // "Hold": never rebalanced
  Tlongevity Longevity;
  TTrade Trade = ttLong;
  std::int32_t HedgeRatio = 35;  // short/long, %
  TPriceWeighting PriceWeighting = pwUSP;
  TGPWeighting Weighting;

  void Defaults();
  bool IsSame(const TGPRisks& A) const;
  std::int32_t HoldingPeriod() const {
    return HoldingInfinite ? InfiniteHoldingPeriod : HoldingPeriodWeeks;
  }
  std::int32_t WeightingSetupPeriodDays() const {
    return HoldingPeriodWeeks * Weighting.LearningPeriodHPs * 7;
  }
  TTradeDate WeightingEndDate() const {
    return Weighting.StartDate + static_cast<std::uint32_t>(WeightingSetupPeriodDays());
  }
};

// TGPWatchlist and TWLFilters are the store's records; their equality test
// lives here with the others.
bool IsSame(const TGPWatchlist& A, const TGPWatchlist& B, int ASectorCount, int AStockExchangeCount,
            int ASecurityCount);
void WatchlistDefaults(TGPWatchlist& A);

struct TGPWorstRun {
  bool IsSelected = false;
  bool Warning = false;
  TOptimizeCriterion Criterion = tcRiskReward;
  TCurve Curve = tcConstMondayCashEW;

  void Defaults(TOptimizeCriterion ACriterion);
  bool IsSame(const TGPWorstRun& A) const;
};

struct TGPBacktest {
  std::int32_t PlaceHolder = 0;  // reserved
  std::int32_t InitialCapital = 48000;
  TBenchMark Benchmark = tbSP500;
  TTradeDate Start_Date;
  TTradeDate End_Date;

  void Defaults(TTradeDate AHistoryEnd);
  bool IsSame(const TGPBacktest& A) const;
  // A start on a weekend begins with the following week.
  std::uint16_t StartWeek() const { return Start_Date.PortfolioStartWeek(); }
  std::uint16_t End_Week() const { return End_Date.Week(); }
};

// The start of the default validation period, 1 February 1985.
TTradeDate DefaultBacktestStart();

// The messages of a validation: section headers and their lines, in order.
using TErrorList = std::vector<std::string>;

struct TFGameplans {
  std::int32_t idGameplan = 0;
  std::string Name;
  std::string WatchlistName;
  TDateTime Datum = 0;  // last save
  TGPWatchlist Watchlist;
  TGPRules Rules;
  TGPRisks Risks;
  TGPWorstRun WorstRun;
  TGPBacktest Backtest;

  static TFGameplans Defaults(TTradeDate AHistoryEnd);
  void Assign(const TFGameplans& A) { *this = A; }

  // Name, id and date are not compared; the counts limit the filter bits compared.
  bool IsSame(const TFGameplans& A, int ASectorCount, int AStockExchangeCount,
              int ASecurityCount) const;

  // (End_Week - StartWeek - 1) div the holding period; 0 for a holding period
  // below one week.
  int NrOfHoldingPeriods() const;
  TOptimizeCriterion GetCriterion() const;
  bool WorstRunValid() const;

  // Clears AErrors and collects every message under its section header.
  // May change HoldingPeriodWeeks, WorstRun.IsSelected and End_Date.
  bool Verify(TErrorList& AErrors, TTradeDate AHistoryEnd, int AWatchlistSize);
};

}  // namespace orv
