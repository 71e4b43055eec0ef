/*
 * Gives each part of a plan its defaults and an equality test, and derives the plan's
 * holding-period count, criterion and worst-run validity. The equality tests compare a setting
 * only when the choices that enable it are selected, so a setting behind an unchecked option never
 * makes two plans differ. The plan-level IsSame combines the part tests, passing the plan's trade
 * to the parts whose fields depend on it.
 */
#include "engine/Gameplan.h"

#include <cmath>

namespace orv {

// ---------------------------------------------------------------- defaults

void TSurvivalTurns::Defaults() {
  IsSelected = false;
  Fallers = true;
  Short = 1;
  Long = 2;
  LongSelected = false;
  AdaptiveStockCounting = false;
}

void TGPRules::Defaults() {
  ADTL = TKovoSelectValues::Create(true, 2.5f, 100000, srBetween, soNONE, 12);
  USP = TKovoSelectValues::Create(true, 5, 100, srBetween, soNONE, 1);
  ASP = TKovoSelectValues::Create(true, 0.5f, 150, srBetween, soNONE, 1);
  MAR = TKovoSelectValues::Create(false, 0, 10, srBetween, soNONE, 1);
  TREND = TKovoSelectValues::Create(false, -100, 100, srBetween, soNONE, 51);
  WeeksInTrend = 13;
  SurvivalTurns.Defaults();
}

void TGPWeighting::Defaults() {
  IsSelected = false;
  Criterion = tcRiskReward;
  Threshold = 0;
  LongThenShort = true;
  LearningPeriodHPs = 9;
}

void TGPRisks::Defaults() {
  PFSize = 12;
  HoldingPeriodWeeks = 1;
  HoldingInfinite = false;
  Longevity.IsSelected = false;
  Longevity.Weeks = 52;
  Trade = ttLong;
  HedgeRatio = 35;
  PriceWeighting = pwUSP;
  Weighting.Defaults();
}

void WatchlistDefaults(TGPWatchlist& A) {
  A.id = 0;
  A.HasChanged = false;
  A.IncludeNotActive = false;
  A.Filters = TWLFilters{};
  A.FiltersSelected = false;
  A.GWLSelected = false;
}

void TGPWorstRun::Defaults(TOptimizeCriterion ACriterion) {
  IsSelected = false;
  Warning = false;
  Criterion = ACriterion;
  Curve = tcConstMondayCashEW;
}

TTradeDate DefaultBacktestStart() {
  TTradeDate d;
  TTradeDate::YahooToDate(d, "19850201");
  return d;
}

void TGPBacktest::Defaults(TTradeDate AHistoryEnd) {
  Start_Date = DefaultBacktestStart();
  End_Date = AHistoryEnd;
  InitialCapital = 48000;
  Benchmark = tbSP500;
}

TFGameplans TFGameplans::Defaults(TTradeDate AHistoryEnd) {
  TFGameplans p;
  // Datum keeps only the day part of the current local time.
  p.Datum = std::trunc(NowLocal());
  p.Name = "<defaults>";
  p.WatchlistName = "unknown";
  WatchlistDefaults(p.Watchlist);
  p.Rules.Defaults();
  p.Risks.Defaults();
  // Risks.Defaults has just cleared the weighting selection, so GetCriterion answers the worst-run
  // record's own criterion, which Defaults keeps.
  p.WorstRun.Defaults(p.GetCriterion());
  p.Backtest.Defaults(AHistoryEnd);
  return p;
}

// ---------------------------------------------------------------- equality

bool TSurvivalTurns::IsSame(const TSurvivalTurns& A, TTrade ATrade) const {
  if (IsSelected != A.IsSelected) return false;
  if (!IsSelected) return true;
  // Long counts only when selected, and adaptive stock counting is ignored for long-short trading.
  return Fallers == A.Fallers && Short == A.Short && LongSelected == A.LongSelected &&
         (!LongSelected || Long == A.Long) &&
         (ATrade == ttLongShort || AdaptiveStockCounting == A.AdaptiveStockCounting);
}

bool TGPRules::IsSame(const TGPRules& A, TTrade ATrade) const {
  return ADTL.IsSame(A.ADTL) && USP.IsSame(A.USP) && ASP.IsSame(A.ASP) && MAR.IsSame(A.MAR) &&
         TREND.IsSame(A.TREND) && (!TREND.IsSelected || WeeksInTrend == A.WeeksInTrend) &&
         SurvivalTurns.IsSame(A.SurvivalTurns, ATrade);
}

bool TGPWeighting::IsSame(const TGPWeighting& A, TTrade ATrade) const {
  if (IsSelected != A.IsSelected) return false;
  if (!IsSelected) return true;
  // The order choice matters only for long-short plans and is ignored otherwise.
  return Criterion == A.Criterion && Threshold == A.Threshold &&
         (ATrade != ttLongShort || LongThenShort == A.LongThenShort) &&
         LearningPeriodHPs == A.LearningPeriodHPs && StartDate == A.StartDate;
}

bool TGPRisks::IsSame(const TGPRisks& A) const {
  // The holding weeks are ignored under infinite holding, the longevity weeks when longevity is
  // off, and the hedge ratio unless the plan is long-short.
  return PFSize == A.PFSize && HoldingInfinite == A.HoldingInfinite &&
         (HoldingInfinite || HoldingPeriodWeeks == A.HoldingPeriodWeeks) &&
         Longevity.IsSelected == A.Longevity.IsSelected &&
         (!Longevity.IsSelected || Longevity.Weeks == A.Longevity.Weeks) && Trade == A.Trade &&
         (Trade != ttLongShort || HedgeRatio == A.HedgeRatio) &&
         PriceWeighting == A.PriceWeighting && Weighting.IsSame(A.Weighting, Trade);
}

namespace {
// The low ABits bits of a set (all of them from its width on).
std::uint32_t LowBits(std::uint32_t ASet, int ABits) {
  // Example: set 1011 binary with 2 bits gives 11; counts of 32 or more return the whole set,
  // which avoids a shift by the full width.
  if (ABits <= 0) return 0;
  if (ABits >= 32) return ASet;
  return ASet & ((std::uint32_t{1} << ABits) - 1);
}
}  // namespace

bool IsSame(const TGPWatchlist& A, const TGPWatchlist& B, int ASectorCount, int AStockExchangeCount,
            int ASecurityCount) {
  if (A.GWLSelected != B.GWLSelected) return false;
  // The id is compared only when GWLSelected is off.
  if (!A.GWLSelected && A.id != B.id) return false;
  if (A.IncludeNotActive != B.IncludeNotActive || A.FiltersSelected != B.FiltersSelected)
    return false;
  // Filters are compared only when selected, and only in the bits below each count, so higher bits
  // never make two lists differ.
  if (!A.FiltersSelected) return true;
  return LowBits(A.Filters.Sectors, ASectorCount) == LowBits(B.Filters.Sectors, ASectorCount) &&
         LowBits(A.Filters.Exchanges, AStockExchangeCount) ==
             LowBits(B.Filters.Exchanges, AStockExchangeCount) &&
         LowBits(A.Filters.Securities, ASecurityCount) ==
             LowBits(B.Filters.Securities, ASecurityCount);
}

bool TGPWorstRun::IsSame(const TGPWorstRun& A) const {
  return IsSelected == A.IsSelected && (!IsSelected || Criterion == A.Criterion);
}

bool TGPBacktest::IsSame(const TGPBacktest& A) const {
  return Start_Date == A.Start_Date && End_Date == A.End_Date &&
         InitialCapital == A.InitialCapital && Benchmark == A.Benchmark;
}

bool TFGameplans::IsSame(const TFGameplans& A, int ASectorCount, int AStockExchangeCount,
                         int ASecurityCount) const {
  // Rules are tested under this plan's trade; Risks.IsSame demands equal trades, so a mismatch
  // fails either way.
  return orv::IsSame(Watchlist, A.Watchlist, ASectorCount, AStockExchangeCount, ASecurityCount) &&
         Rules.IsSame(A.Rules, Risks.Trade) && Risks.IsSame(A.Risks) &&
         Backtest.IsSame(A.Backtest) && WorstRun.IsSame(A.WorstRun);
}

// ---------------------------------------------------------------- derived values

int TFGameplans::NrOfHoldingPeriods() const {
  const int hp = Risks.HoldingPeriod();
  if (hp < 1) return 0;
  // Example: start week 10, end week 62 and holding period 4 give (62 - 10 - 1) / 4 = 12. Infinite
  // holding uses 32767 weeks, giving 0 for any shorter span.
  return (static_cast<int>(Backtest.End_Week()) - static_cast<int>(Backtest.StartWeek()) - 1) / hp;
}

TOptimizeCriterion TFGameplans::GetCriterion() const {
  return Risks.Weighting.IsSelected ? Risks.Weighting.Criterion : WorstRun.Criterion;
}

bool TFGameplans::WorstRunValid() const {
  // Example: weeks 10 to 30 with holding period 4 give 20 / 4 = 5, which is valid; with holding
  // period 5 they give 4, which is not.
  return WorstRun.IsSelected && !Risks.HoldingInfinite && Risks.HoldingPeriodWeeks > 1 &&
         (static_cast<int>(Backtest.End_Week()) - static_cast<int>(Backtest.StartWeek())) /
                 Risks.HoldingPeriodWeeks >
             4;
}

}  // namespace orv
