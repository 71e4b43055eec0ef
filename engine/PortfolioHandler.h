// TPortfolioHandler: which stocks a game plan would hold for every week of
// its period - screened by the five rules on that week's Friday values, ranked
// by their recent price turn, cut to the number of picks - and the links from
// each week's picks to the portfolio one holding period later.
#pragma once

#include <algorithm>
#include <string>

#include "core/IntegerList.h"
#include "core/Symbol.h"
#include "engine/Gameplan.h"
#include "engine/Portfolio.h"
#include "engine/QMTrend.h"
#include "store/PointSeries.h"

namespace orv {

class TPMDatabase;
class TQuotesManager;
class TSnP500;

// The screening steps in the order they run; the last one is the ranking.
enum TPortfolioSortAndSelect : int { dsADTL = 0, dsUSP, dsASP, dsMAR, dsTrend, dsSurvival };

// A back test whose rules leave no stock in any week has nothing to draw.
inline constexpr const char* NoStockPassesError =
    "No stock passes the screening rules in any week of the back test";

class TPortfolioHandler {
 public:
  // The quotes and the calendar are read, not owned; ADatabase (may be
  // nullptr when every caller passes a watch list) loads stored watch lists.
  TPortfolioHandler(const TQuotesManager& AQuotes, const TSnP500& AIndex,
                    TPMDatabase* ADatabase = nullptr);
  TPortfolioHandler(const TPortfolioHandler&) = delete;
  TPortfolioHandler& operator=(const TPortfolioHandler&) = delete;

  // Selects every week's portfolio of APlan from AWatchlist (memory indexes)
  // or, without it, from the plan's stored watch list, then links them.
  // Answers the error text, empty on success.
  std::string InitializePortfolios(const TFGameplans& APlan,
                                   const TWatchList* AWatchlist = nullptr);
  void Clear();

  const TFGameplans& Plan() const { return FPlan; }
  void SetPlan(const TFGameplans& APlan) { FPlan = APlan; }
  const TPortfolioList& Portfolios() const { return FPortfolios; }
  // One count per week from the portfolio list's first week (the list offset).
  const TIntegerList& CountBeforePick() const { return FCountBeforePick; }
  bool Ready() const { return FReady; }

  // ---- derived values of the plan
  // At least one week, whatever an unchecked plan holds.
  int HoldingPeriod() const { return std::max(1, static_cast<int>(FPlan.Risks.HoldingPeriod())); }
  int HedgedRank() const;
  int MinimumAge() const;
  int GetCountBeforePickMin() const;

  int Backtest_StartWeek() const;
  int Backtest_EndWeek() const;
  // Whether any week of the back test holds a stock (false before a selection).
  bool AnyStockSelected() const;
  // The last rebalancing week's trading date (start 0: the back-test start).
  bool LastPortfolio(TTradeDate& ADate, int ABacktestStartWeek = 0) const;
  bool LastPortfolio(const TPortfolio*& APortfolio, int& AWeek, int ABacktestStartWeek = 0) const;

  // GetWeightingStartWeek's answer when no weeks hold full portfolios.
  static constexpr const char* NoWeightingWeeks = "Not enough stocks in weighting setup period";
  // The first week of the first run of LearningPeriodHPs + 1 holding periods
  // in which the rules leave enough candidates; the error text otherwise.
  std::string GetWeightingStartWeek(int& AFirstWeek, const TFGameplans& APlan,
                                    const TWatchList* AWatchlist = nullptr);

  // The count before pick over the back-test weeks (x: Friday day number) and
  // a horizontal line at GetCountBeforePickMin; false when there is no point.
  bool GetLineSeries(TPointSeries& ACountBeforePick, TPointSeries& ACountBeforePickMin) const;
  // The symbol's normalised adjusted Friday price over the back-test weeks.
  bool GetLineSeries(TPointSeries& ASeries, std::string& ATitle, const TSymbol& ASymbol,
                     bool ANormalized = true) const;

  // Applies the five rules (with their order cuts) to AList for AWeek and
  // answers the number of candidates left.
  int GetPortfolioSize(TMemoryRankValueList& AList, int AWeek);

  // Picks from AList for AWeek: AList becomes the week's portfolio in rank
  // order. Records the week's count before pick; false for no candidates.
  bool SelectPortfolio(TMemoryRankValueList& AList, int AWeek);

 private:
  bool LoadWatchlist(const TWatchList* AWatchlist);
  std::string WatchlistError() const;
  void SelectPortfolios();
  void Finalize();

  // The five rules; ACountBeforePick is set by a rule with an order.
  bool ApplyRules(TMemoryRankValueList& AList, int AWeek, int& ACountBeforePick);
  // Replaces every value by the turn over APeriod weeks (dropping candidates
  // without one), sorts in AOrder and keeps at most AMax (all when negative;
  // with AHalve at most half of those with a turn).
  void RankByTurn(TMemoryRankValueList& AList, int AWeek, int APeriod, TSortOrder AOrder,
                  int AMax = -1, bool AHalve = false);
  // The last n candidates go to AShort in reverse order, the first n stay.
  void SplitPortfolio(TMemoryRankValueList& ALong, TMemoryRankValueList& AShort, int AMax);

  const TQuotesManager& FQuotes;
  const TSnP500& FIndex;
  TPMDatabase* FDBase;
  TFGameplans FPlan;
  TPortfolioList FPortfolios;
  TIntegerList FCountBeforePick;
  TWatchList FWatchlist;
  TQMTrend FTrend;
  bool FReady = false;
  TMemoryRankValueList FShort;  // the short half while a long-short week is picked
};

}  // namespace orv
