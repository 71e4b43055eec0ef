/*
 * Turns a game plan into one portfolio per week and links them. InitializePortfolios loads the
 * watch list, and SelectPortfolios then walks every week: it copies the stocks old enough, screens
 * them with ApplyRules, ranks them by price turn, cuts them to the pick count and stores the
 * result. Finalize then links each portfolio to the one a holding period later. FWatchlist holds
 * data only while a selection runs. FCountBeforePick gets one entry per week, indexed by week
 * through its offset.
 */
#include "engine/PortfolioHandler.h"

#include <algorithm>

#include "engine/Quotes.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"
#include "store/SymbolLists.h"

namespace orv {

namespace {

// The rule of a screening step and the quote value it tests (the trend has none).
const TKovoSelectValues& GetCriterion(const TGPRules& ARules, TPortfolioSortAndSelect AStep) {
  // Any step other than the four value rules, dsSurvival included, answers the TREND rule.
  switch (AStep) {
    case dsADTL:
      return ARules.ADTL;
    case dsUSP:
      return ARules.USP;
    case dsASP:
      return ARules.ASP;
    case dsMAR:
      return ARules.MAR;
    default:
      return ARules.TREND;
  }
}

// Only called for non-trend steps, so the default serves dsMAR.
TShareValues StepValue(TPortfolioSortAndSelect AStep) {
  switch (AStep) {
    case dsADTL:
      return svADTL;
    case dsUSP:
      return svUSPF;
    case dsASP:
      return svASPF;
    default:
      return svMAR;
  }
}

}  // namespace

TPortfolioHandler::TPortfolioHandler(const TQuotesManager& AQuotes, const TSnP500& AIndex,
                                     TPMDatabase* ADatabase)
    : FQuotes(AQuotes), FIndex(AIndex), FDBase(ADatabase), FTrend(&AQuotes) {}

int TPortfolioHandler::HedgedRank() const {
  // Long-short splits the picks in half. For example, PFSize 10 gives longs ranks 0-4 and shorts
  // from rank 5; an odd 11 gives 5.
  return FPlan.Risks.Trade == ttLongShort ? FPlan.Risks.PFSize / 2 : FPlan.Risks.PFSize;
}

// The longest look-back of any selected rule. SelectPortfolios passes week - age to NumberOfStocks
// as the memory limit of Copy, so a candidate's index must lie below the stock count of that
// earlier week.
int TPortfolioHandler::MinimumAge() const {
  const TGPRules& rules = FPlan.Rules;
  const TSurvivalTurns& turns = rules.SurvivalTurns;
  int age = 0;
  if (rules.TREND.IsSelected) age = std::max(age, rules.WeeksInTrend);
  if (turns.IsSelected) age = std::max(age, turns.LongSelected ? turns.Long : turns.Short);
  if (FPlan.Risks.Longevity.IsSelected) age = std::max(age, FPlan.Risks.Longevity.Weeks);
  return age;
}

// Adaptive counting first keeps twice the picks and then halves them (see SelectPortfolio), so its
// minimum is doubled to match.
int TPortfolioHandler::GetCountBeforePickMin() const {
  const TSurvivalTurns& turns = FPlan.Rules.SurvivalTurns;
  if (FPlan.Risks.Trade != ttLongShort && turns.IsSelected && turns.AdaptiveStockCounting)
    return 2 * FPlan.Risks.PFSize;
  return FPlan.Risks.PFSize;
}

void TPortfolioHandler::Clear() {
  FReady = false;
  FCountBeforePick.Clear();
  FWatchlist.Clear();
  FPortfolios.Clear();
  FTrend.Clear();
}

std::string TPortfolioHandler::WatchlistError() const {
  const std::string name =
      FPlan.Watchlist.GWLSelected ? std::string(GeneralWatchlistName) : FPlan.WatchlistName;
  return "Unable to load watchlist " + name + ".";
}

// A caller's list is copied as given. Otherwise the stored list is loaded (a database exception
// answers false) and mapped to memory indexes by the quotes.
bool TPortfolioHandler::LoadWatchlist(const TWatchList* AWatchlist) {
  FWatchlist.Clear();
  if (AWatchlist) {
    for (TMemID id : *AWatchlist) FWatchlist.Add(id);
  } else {
    if (!FDBase) return false;
    TSymbolSortList symbols;
    try {
      FDBase->WatchlistLoad(symbols, FPlan.Watchlist);
    } catch (const std::exception&) {
      return false;
    }
    if (!FQuotes.GetWatchlist(FWatchlist, symbols)) return false;
  }
  // Ascending and unique: a stock listed twice would be picked twice.
  FWatchlist.RemoveDuplicates(&SortCompareWatchlist);
  while (FWatchlist.Count() > 0 && FWatchlist[FWatchlist.Offset()] < 0) FWatchlist.Delete(0);
  return FWatchlist.Count() > 0;
}

// Both branches clear the old portfolios and counts. Finalize runs even after a failure, then over
// an empty list, and FReady is set only on success.
std::string TPortfolioHandler::InitializePortfolios(const TFGameplans& APlan,
                                                    const TWatchList* AWatchlist) {
  FReady = false;
  FPlan = APlan;
  std::string error;
  if (!LoadWatchlist(AWatchlist)) {
    error = WatchlistError();
    FPortfolios.Clear();
    FCountBeforePick.Clear();
  } else {
    FPortfolios.Clear();
    FCountBeforePick.Clear();
    SelectPortfolios();
    FReady = true;
  }
  FWatchlist.Clear();
  Finalize();
  return error;
}

// The list starts at the weighting start when weighting is selected, so it may begin before the
// back test. The last week is capped at the calendar's last Friday; an invalid Friday gives -1 and
// so no weeks.
void TPortfolioHandler::SelectPortfolios() {
  const TGPWeighting& weighting = FPlan.Risks.Weighting;
  const int firstWeek =
      weighting.IsSelected ? weighting.StartDate.PortfolioStartWeek() : FPlan.Backtest.StartWeek();
  const TTradeDate lastFriday = FIndex.LastFriday();
  const int lastWeek =
      std::min<int>(FPlan.Backtest.End_Week(), lastFriday.IsValid() ? lastFriday.Week() : -1);
  FPortfolios.Initialize(firstWeek, lastWeek, HedgedRank());
  // Lets FCountBeforePick[week] be read by week number.
  FCountBeforePick.SetOffset(firstWeek);
  if (FPlan.Rules.TREND.IsSelected) FTrend.Initialize(FPlan.Rules.WeeksInTrend);
  // Copy needs the watch list ascending.
  FWatchlist.Sort(&SortCompareWatchlist, ASC);
  const int age = MinimumAge();
  TMemoryRankValueList candidates;
  for (int week = firstWeek; week <= lastWeek; ++week) {
    // The candidates are rebuilt each week because SelectPortfolio filters and cuts them in place.
    candidates.Copy(FWatchlist, FQuotes.NumberOfStocks(week - age));
    // An empty week still stores an empty portfolio, so list position matches week (LastWeek is
    // FirstWeek + Count - 1).
    SelectPortfolio(candidates, week);
    auto portfolio = std::make_unique<TPortfolio>();
    portfolio->Assign(candidates);
    FPortfolios.Add(std::move(portfolio));
  }
}

// Runs the steps in enum order. Each selected rule drops candidates without a value or out of
// range and leaves the tested value in Value. A rule with an order records the count before its
// cut (a later ordered rule overwrites it) and keeps the best OrderCount. The answer tells
// SelectPortfolio that an order was applied.
bool TPortfolioHandler::ApplyRules(TMemoryRankValueList& AList, int AWeek, int& ACountBeforePick) {
  bool ordered = false;
  for (int s = dsADTL; s <= dsTrend; ++s) {
    const auto step = static_cast<TPortfolioSortAndSelect>(s);
    const TKovoSelectValues& rule = GetCriterion(FPlan.Rules, step);
    if (!rule.IsSelected) continue;
    if (step == dsTrend) {
      AList.Filter([&](TMemoryRankValue& c) {
        double trend = 0;
        if (!FTrend.Get(trend, c.idMem, AWeek) || !rule.IsInRange(trend)) return false;
        c.Value = trend;
        return true;
      });
    } else {
      const TShareValues kind = StepValue(step);
      AList.Filter([&](TMemoryRankValue& c) {
        double value = 0;
        if (!FQuotes.GetValue(value, kind, AWeek, c.idMem) || !rule.IsInRange(value)) return false;
        c.Value = value;
        return true;
      });
    }
    if (rule.Order == soNONE) continue;
    ordered = true;
    ACountBeforePick = AList.Count();
    if (AList.Count() > rule.OrderCount) AList.SortByValueAndCut(rule.Order, rule.OrderCount);
  }
  return ordered;
}

int TPortfolioHandler::GetPortfolioSize(TMemoryRankValueList& AList, int AWeek) {
  int count = 0;
  // The count before pick is not needed here.
  ApplyRules(AList, AWeek, count);
  return AList.Count();
}

// Candidates without a turn over APeriod are dropped before sorting.
void TPortfolioHandler::RankByTurn(TMemoryRankValueList& AList, int AWeek, int APeriod,
                                   TSortOrder AOrder, int AMax, bool AHalve) {
  AList.Filter([&](TMemoryRankValue& c) {
    double turn = 0;
    if (!FQuotes.GetTurn(turn, AWeek, c.idMem, APeriod)) return false;
    c.Value = turn;
    return true;
  });
  if (AMax < 0) {
    AList.SortByValue(AOrder);
    return;
  }
  // With AHalve, AMax 20 and 30 candidates holding a turn, min(20, 15) keeps 15.
  AList.SortByValueAndCut(AOrder, AHalve ? std::min(AMax, AList.Count() / 2) : AMax);
}

void TPortfolioHandler::SplitPortfolio(TMemoryRankValueList& ALong, TMemoryRankValueList& AShort,
                                       int AMax) {
  // For example, 9 candidates and AMax 10 give n = 4. Items 8, 7, 6, 5 go to AShort (the worst
  // first), items 0-3 stay, and the middle one is dropped.
  const int n = std::min(ALong.Count() / 2, AMax);
  AShort.Clear();
  const TMemoryRankValue* items = ALong.begin();
  for (int i = ALong.Count() - 1; i >= ALong.Count() - n; --i) AShort.Add(items[i]);
  ALong.Cut(n);
}

bool TPortfolioHandler::SelectPortfolio(TMemoryRankValueList& AList, int AWeek) {
  // The empty week still gets a count, so FCountBeforePick stays one entry per week.
  if (AList.Count() == 0) {
    FCountBeforePick.Add(0);
    return false;
  }
  const TSurvivalTurns& turns = FPlan.Rules.SurvivalTurns;
  const TTrade trade = FPlan.Risks.Trade;
  const bool longShort = trade == ttLongShort;
  const int hedgedRank = HedgedRank();
  int countBeforePick = -1;
  bool ordered = ApplyRules(AList, AWeek, countBeforePick);
  FShort.Clear();

  if (turns.IsSelected) {
    // Trend-reversion ranks the largest fall first for long trades.
    const bool ascending = turns.Fallers == (trade != ttShort);
    const TSortOrder order = ascending ? ASC : DESC;
    const TSortOrder opposite = ascending ? DESC : ASC;
    ordered = true;
    countBeforePick = AList.Count();
    bool adaptiveUsed = false;
    if (turns.LongSelected) {
      // Long-short ranks everything by the long turn and splits it into up to 2 * hedgedRank per
      // side. Other trades keep 2 * hedgedRank, halved when adaptive counting is on.
      if (longShort) {
        RankByTurn(AList, AWeek, turns.Long, order);
        SplitPortfolio(AList, FShort, 2 * hedgedRank);
      } else {
        RankByTurn(AList, AWeek, turns.Long, order, 2 * hedgedRank, turns.AdaptiveStockCounting);
        adaptiveUsed = turns.AdaptiveStockCounting;
      }
    }
    // Halving is applied at most once across the two turns.
    if (!longShort) {
      RankByTurn(AList, AWeek, turns.Short, order, hedgedRank,
                 turns.AdaptiveStockCounting && !adaptiveUsed);
    } else if (!turns.LongSelected) {
      // With only the short turn, each half gets up to hedgedRank.
      RankByTurn(AList, AWeek, turns.Short, order);
      SplitPortfolio(AList, FShort, hedgedRank);
    } else {
      // With both turns, both halves are re-ranked by the short turn, the short half in the
      // opposite order and cut to hedgedRank.
      RankByTurn(AList, AWeek, turns.Short, order);
      RankByTurn(FShort, AWeek, turns.Short, opposite, hedgedRank);
    }
  }
  // With no ordering rule and no turns, the count is the one left after screening.
  if (countBeforePick < 0) countBeforePick = AList.Count();

  if (!longShort) {
    if (AList.Count() > hedgedRank) {
      // With no ordering, ttLong picks the lowest memory indexes and ttShort the highest.
      if (!ordered) AList.SortByMemory(trade == ttLong ? ASC : DESC);
      AList.Cut(hedgedRank);
    }
    for (int i = 0; i < AList.Count(); ++i) AList.GetPItem(AList.Offset() + i)->Rank = TRank(i);
  } else {
    // Without a ranking there is no short half, and so no portfolio.
    const int n = std::min(AList.Count(), FShort.Count());
    AList.Cut(n);
    FShort.Cut(n);
    for (int i = 0; i < n; ++i) AList.GetPItem(AList.Offset() + i)->Rank = TRank(i);
    for (int i = 0; i < n; ++i) {
      TMemoryRankValue c = FShort[FShort.Offset() + i];
      c.Rank = TRank(hedgedRank + i);
      // Appending the short half after the long one gives the stored rank order that
      // TPortfolioList expects, with shorts starting at HedgedRank.
      AList.Add(c);
    }
  }
  FCountBeforePick.Add(countBeforePick);
  return true;
}

void TPortfolioHandler::Finalize() {
  // Update(0) links the chain of rebalancing weeks that starts at the list's first portfolio. When
  // the plan allows a worst run, each later start within one holding period is linked too.
  TPortfolioFinalize finalize(FPortfolios, HoldingPeriod(), FPlan.Risks.Trade == ttLongShort);
  finalize.Update(0);
  if (FPlan.WorstRunValid())
    for (int start = 1; start < HoldingPeriod(); ++start) finalize.Update(start);
}

int TPortfolioHandler::Backtest_StartWeek() const {
  // 0 marks the lack of portfolios for callers.
  if (FPortfolios.Count() == 0) return 0;
  // The list may start earlier, at the weighting start.
  return std::max<int>(FPlan.Backtest.StartWeek(), FPortfolios.FirstWeek());
}

int TPortfolioHandler::Backtest_EndWeek() const {
  if (FPortfolios.Count() == 0) return 0;
  return std::min<int>(FPlan.Backtest.End_Week(), FPortfolios.LastWeek());
}

bool TPortfolioHandler::AnyStockSelected() const {
  for (int week = Backtest_StartWeek(), last = Backtest_EndWeek(); week <= last; ++week)
    if (const TPortfolio* p = FPortfolios.Week(week); p && p->Count() > 0) return true;
  return false;
}

bool TPortfolioHandler::LastPortfolio(const TPortfolio*& APortfolio, int& AWeek,
                                      int ABacktestStartWeek) const {
  APortfolio = nullptr;
  AWeek = 0;
  const int end = Backtest_EndWeek();
  if (end == 0) return false;
  // The last rebalancing week on the grid that starts at start. For example, start 100, end 130
  // and holding period 4 give 100 + 7 * 4 = 128.
  const int start = ABacktestStartWeek == 0 ? Backtest_StartWeek() : ABacktestStartWeek;
  if (end < start) return false;
  AWeek = start + ((end - start) / HoldingPeriod()) * HoldingPeriod();
  // This may still be nullptr when AWeek lies outside the list, while the answer is true.
  APortfolio = FPortfolios.Week(AWeek);
  return true;
}

bool TPortfolioHandler::LastPortfolio(TTradeDate& ADate, int ABacktestStartWeek) const {
  ADate = TTradeDate();
  const TPortfolio* portfolio = nullptr;
  int week = 0;
  if (!LastPortfolio(portfolio, week, ABacktestStartWeek)) return false;
  ADate = FIndex.LastTradingDate(week);
  return true;
}

// Steps through rebalancing weeks from week 0 to two holding periods before the back-test end. Any
// week whose rules leave fewer than the minimum restarts the run. For example, LearningPeriodHPs 3
// needs 4 passing weeks in a row, and n reaches 0 on the fourth. FPlan is replaced by APlan.
std::string TPortfolioHandler::GetWeightingStartWeek(int& AFirstWeek, const TFGameplans& APlan,
                                                     const TWatchList* AWatchlist) {
  AFirstWeek = 0;
  FPlan = APlan;
  if (!LoadWatchlist(AWatchlist)) return WatchlistError();
  FWatchlist.Sort(&SortCompareWatchlist, ASC);
  if (FPlan.Rules.TREND.IsSelected) FTrend.Initialize(FPlan.Rules.WeeksInTrend);
  const int hp = HoldingPeriod();
  const int periods = FPlan.Risks.Weighting.LearningPeriodHPs + 1;
  const int age = MinimumAge();
  const int minimum = GetCountBeforePickMin();
  const int lastWeek = FPlan.Backtest.End_Week() - 2 * hp;
  int n = periods;
  TMemoryRankValueList candidates;
  for (int week = 0; week <= lastWeek; week += hp) {
    candidates.Copy(FWatchlist, FQuotes.NumberOfStocks(week - age));
    if (GetPortfolioSize(candidates, week) < minimum) {
      n = periods;
      AFirstWeek = 0;
      continue;
    }
    if (AFirstWeek == 0) AFirstWeek = week;
    if (--n <= 0) {
      // The watch list is cleared before either return, as after a selection.
      FWatchlist.Clear();
      return {};
    }
  }
  FWatchlist.Clear();
  AFirstWeek = 0;
  return NoWeightingWeeks;
}

bool TPortfolioHandler::GetLineSeries(TPointSeries& ACountBeforePick,
                                      TPointSeries& ACountBeforePickMin) const {
  ACountBeforePick.Clear();
  ACountBeforePickMin.Clear();
  // The count list starts at the portfolio list's first week, which may lie before the back test.
  const int first = std::max(Backtest_StartWeek(), FCountBeforePick.Offset());
  const int last = FCountBeforePick.Offset() + FCountBeforePick.Count() - 1;
  for (int week = first; week <= last; ++week) {
    const TTradeDate friday = FIndex.GetPortfolioDate(LTDoW, week);
    // Weeks without a valid Friday date give no point.
    if (!friday.IsValid()) continue;
    ACountBeforePick.Add(friday.Days, FCountBeforePick[week]);
  }
  if (ACountBeforePick.Count() == 0) return false;
  const double level = GetCountBeforePickMin();
  // Two points spanning the first and last x draw the horizontal minimum line.
  ACountBeforePickMin.Add(ACountBeforePick[0].X, level);
  ACountBeforePickMin.Add(ACountBeforePick[ACountBeforePick.Count() - 1].X, level);
  return true;
}

bool TPortfolioHandler::GetLineSeries(TPointSeries& ASeries, std::string& ATitle,
                                      const TSymbol& ASymbol, bool ANormalized) const {
  return FQuotes.GetSymbolSeries(ASeries, ATitle, ASymbol, Backtest_StartWeek(), Backtest_EndWeek(),
                                 ANormalized);
}

}  // namespace orv
