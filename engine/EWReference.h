// TEWReference: the equal-weight reference of the optimal rank weighting - the
// profit each rank of a plan's portfolio made, holding period by holding
// period from the start of the weighting setup period, on a Friday
// constant-investment wallet in adjusted mode.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/GameplanTypes.h"
#include "engine/Wallet.h"

namespace orv {

struct TBacktestInput;

struct TRankProfits {
  float ratio = 1;
  std::vector<double> Profit;  // one per reference holding period
};

class TEWReference {
 public:
  // Sizes and zeroes every array for APlan: the first week is the later of the
  // setup period's start week and APortfolioFirstWeek, the number of holding
  // periods (ALastPortfolioWeek - first week) div the holding period.
  void Initialize(const TFGameplans& APlan, int APortfolioFirstWeek, int ALastPortfolioWeek,
                  double AInitialCapital);
  // Records holding period AIndex from one rebalancing's rank profits. Ranks
  // below HedgedRank are long, the others short; ranks outside the portfolio
  // are ignored.
  void AddHoldingPeriod(int AIndex, const TRankProfitList& AList);
  // Drops the holding periods from ACount on (a run that ended early).
  void Truncate(int ACount);

  // Initialize, then the reference wallet over the stored portfolios of
  // AInput. AAborted is asked before every holding period and AOnPeriod told
  // after each. False when aborted; a wallet that stops early keeps the
  // periods it recorded.
  bool Run(const TBacktestInput& AInput, const std::function<bool()>& AAborted = {},
           const std::function<void()>& AOnPeriod = {});

  // The holding periods of the reference that end by AWeek (negative before
  // the first week).
  int GetNrOfHPs(int AWeek) const;
  // The first ANrOfHPs long and short profits; false when the reference holds fewer.
  bool GetProfits(std::vector<double>& AProfitLow, std::vector<double>& AProfitHedged,
                  int ANrOfHPs) const;

  int FirstWeek() const { return FFirstWeek; }
  int NrOfHPs() const { return FNrOfHPs; }
  int PFSize() const { return FPFSize; }
  int HoldingPeriod() const { return FHoldingPeriod; }
  TOptimizeCriterion Criterion() const { return FCriterion; }
  bool FirstLongThenShort() const { return FFirstLongThenShort; }
  bool IsHedged() const { return FIsHedged; }
  int HedgedRank() const { return FHedgedRank; }
  double InitialCapital() const { return FInitialCapital; }
  const std::vector<TRankProfits>& RankProfits() const { return FRankProfits; }
  const std::vector<double>& EWProfitLow() const { return FEWProfitLow; }
  const std::vector<double>& EWProfitHedged() const { return FEWProfitHedged; }
  const std::vector<double>& EWProfit() const { return FEWProfit; }
  const std::vector<double>& EWDrawdown() const { return FEWDrawdown; }

 private:
  int FFirstWeek = 0;
  int FNrOfHPs = 0;
  int FPFSize = 0;
  int FHoldingPeriod = 1;
  TOptimizeCriterion FCriterion = tcRiskReward;
  bool FFirstLongThenShort = true;
  bool FIsHedged = false;
  int FHedgedRank = 0;
  double FInitialCapital = 0;
  std::vector<TRankProfits> FRankProfits;
  std::vector<double> FEWProfitLow;
  std::vector<double> FEWProfitHedged;
  std::vector<double> FEWProfit;
  std::vector<double> FEWDrawdown;
  TDrawDown FDrawDown;
};

}  // namespace orv
