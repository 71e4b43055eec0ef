/*
 * Builds the equal-weight reference of a plan. Run copies the plan with the weight low limit set
 * to zero and runs a Friday constant-cash equal-weight wallet in adjusted mode over the stored
 * portfolios, one holding period at a time from the first week. Each period's rank profits go
 * through AddHoldingPeriod into per-rank arrays, the long and short sums, a running total and its
 * drawdown. Truncate then cuts every array to the periods actually recorded. Initialize must come
 * first, and periods are added in index order because the total builds on the previous one.
 */
#include "engine/EWReference.h"

#include <algorithm>

#include "engine/Portfolio.h"
#include "engine/StockList.h"
#include "engine/WalletSeries.h"

namespace orv {

void TEWReference::Initialize(const TFGameplans& APlan, int APortfolioFirstWeek,
                              int ALastPortfolioWeek, double AInitialCapital) {
  const TGPRisks& risks = APlan.Risks;
  FFirstWeek = std::max<int>(risks.Weighting.StartDate.PortfolioStartWeek(), APortfolioFirstWeek);
  FHoldingPeriod = std::max(1, static_cast<int>(risks.HoldingPeriod()));
  // Example: first week 100, last week 152 and holding period 4 give 13 periods; a last week
  // before the first gives a negative quotient, clamped to 0.
  FNrOfHPs = std::max(0, (ALastPortfolioWeek - FFirstWeek) / FHoldingPeriod);
  FPFSize = std::max(0, static_cast<int>(risks.PFSize));
  FCriterion = APlan.GetCriterion();
  FFirstLongThenShort = risks.Weighting.LongThenShort;
  FIsHedged = risks.Trade == ttLongShort;
  // Hedged plans split the ranks at half the portfolio, rounding down: 12 gives 6 long and 6
  // short, 7 gives 3 long and 4 short. Unhedged, every valid rank is below FHedgedRank, so the
  // short sum stays 0.
  FHedgedRank = FIsHedged ? FPFSize / 2 : FPFSize;
  FInitialCapital = AInitialCapital;
  FRankProfits.assign(static_cast<std::size_t>(FPFSize), TRankProfits());
  for (TRankProfits& r : FRankProfits) r.Profit.assign(static_cast<std::size_t>(FNrOfHPs), 0.0);
  FEWProfitLow.assign(static_cast<std::size_t>(FNrOfHPs), 0.0);
  FEWProfitHedged.assign(static_cast<std::size_t>(FNrOfHPs), 0.0);
  FEWProfit.assign(static_cast<std::size_t>(FNrOfHPs), 0.0);
  FEWDrawdown.assign(static_cast<std::size_t>(FNrOfHPs), 0.0);
  FDrawDown.InitAbsolute(FInitialCapital, 0);
}

void TEWReference::AddHoldingPeriod(int AIndex, const TRankProfitList& AList) {
  if (AIndex < 0 || AIndex >= FNrOfHPs) return;
  double low = 0, hedged = 0;
  for (const TRankProfit& p : AList) {
    if (p.rank < 0 || p.rank >= FPFSize) continue;
    FRankProfits[static_cast<std::size_t>(p.rank)].Profit[static_cast<std::size_t>(AIndex)] =
        p.profit;
    // The side follows the rank, so a long half that came up short of
    // picks cannot shift a short position into the long sum.
    if (p.rank < FHedgedRank)
      low += p.profit;
    else
      hedged += p.profit;
  }
  const auto i = static_cast<std::size_t>(AIndex);
  FEWProfitLow[i] = low;
  if (FIsHedged) FEWProfitHedged[i] = hedged;
  // A running total: previous total 100, long sum 30 and short sum -10 give 120 when hedged and
  // 130 when not.
  const double before = i > 0 ? FEWProfit[i - 1] : 0.0;
  FEWProfit[i] = before + low + (FIsHedged ? hedged : 0.0);
  FEWDrawdown[i] = FDrawDown.Max(FEWProfit[i]);
}

void TEWReference::Truncate(int ACount) {
  if (ACount < 0 || ACount >= FNrOfHPs) return;
  FNrOfHPs = ACount;
  const auto n = static_cast<std::size_t>(ACount);
  for (TRankProfits& r : FRankProfits) r.Profit.resize(n);
  FEWProfitLow.resize(n);
  FEWProfitHedged.resize(n);
  FEWProfit.resize(n);
  FEWDrawdown.resize(n);
}

bool TEWReference::Run(const TBacktestInput& AInput, const std::function<bool()>& AAborted,
                       const std::function<void()>& AOnPeriod) {
  TFGameplans plan = AInput.Plan;
  plan.Risks.Weighting.Threshold = 0;
  const TPortfolioList* portfolios = AInput.Portfolios;
  const TCurveParam curve = TCurveParam::CreateRec(tcConstFridayCashEW, nullptr, nullptr);
  TWallet wallet(plan, curve, tmAdjust, true, AInput.Environment);
  if (!portfolios || portfolios->Count() == 0) {
    // With no portfolios the last week -1 makes the period count 0, so the reference is empty, yet
    // the run counts as done unless aborted.
    Initialize(plan, 0, -1, wallet.GetInitialCapital());
    Truncate(0);
    return !(AAborted && AAborted());
  }
  Initialize(plan, portfolios->FirstWeek(), portfolios->LastWeek(), wallet.GetInitialCapital());
  int week = FFirstWeek;
  bool ok = false;
  try {
    ok = wallet.Update(week, portfolios->Week(week));
  } catch (const EStockListUpdate&) {
  }
  if (!ok) {
    Truncate(0);
    return !(AAborted && AAborted());
  }
  TRankProfitList list;
  int i = 0;
  for (; i < FNrOfHPs; ++i) {
    if (AAborted && AAborted()) return false;
    // Each update lands one holding period later and fills list with the rank profits of the
    // period just ended.
    week += FHoldingPeriod;
    ok = false;
    try {
      ok = wallet.Update(week, portfolios->Week(week), &list);
    } catch (const EStockListUpdate&) {
      // Unlinked portfolios end the reference like a failed update.
    }
    if (!ok) break;
    AddHoldingPeriod(i, list);
    if (AOnPeriod) AOnPeriod();
  }
  Truncate(i);
  return true;
}

// Example: first week 100, holding period 4: week 109 gives 2, week 100 gives 0, week 99 gives -1.
int TEWReference::GetNrOfHPs(int AWeek) const {
  const int d = AWeek - FFirstWeek;
  // Floor division: a week before the first one counts as no period at all.
  return d >= 0 ? d / FHoldingPeriod : -1;
}

bool TEWReference::GetProfits(std::vector<double>& AProfitLow, std::vector<double>& AProfitHedged,
                              int ANrOfHPs) const {
  if (ANrOfHPs < 0 || ANrOfHPs > FNrOfHPs) return false;
  const auto n = static_cast<std::size_t>(ANrOfHPs);
  AProfitLow.assign(FEWProfitLow.begin(), FEWProfitLow.begin() + static_cast<std::ptrdiff_t>(n));
  AProfitHedged.assign(FEWProfitHedged.begin(),
                       FEWProfitHedged.begin() + static_cast<std::ptrdiff_t>(n));
  return true;
}

}  // namespace orv
