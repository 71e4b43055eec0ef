// TOptimize: the rank ratios of one weighting interval, found by a
// coordinate-wise hill climb on the equal-weight reference profits of every
// holding period before the interval.
#pragma once

#include <functional>
#include <vector>

#include "core/DrawDown.h"
#include "core/RiskReward.h"
#include "engine/EWReference.h"

namespace orv {

class TOptimize {
 public:
  // One step of the climb: pass (1 .. 38), rank, step and whether it was kept.
  using TOnTrial = std::function<void(int APass, int ARank, float ADelta, bool AKept)>;

  static constexpr int Passes = 38;
  static constexpr float Step = 0.05f;

  // AReference is read only and must outlive the optimiser.
  explicit TOptimize(const TEWReference& AReference) : FReference(AReference) {}

  // Loads the reference profits of the holding periods before AWeek, sets
  // every ratio to 1 and computes the start criterion. False when the
  // reference does not reach that far (or AWeek lies before it).
  bool Initialize(int AWeek);
  // The hill climb from the state Initialize left.
  void Optimize(int AWeek);
  // Long ratios sum to HedgedRank; a hedged plan's short ratios as well.
  void NormalizeRatios();

  const std::vector<float>& RankRatios() const { return FRankRatios; }
  // The best risk and reward found (the start values when nothing was kept).
  const TRiskReward& RiskReward() const { return FRiskReward; }
  double StartCriterion() const { return FStartCriterion; }
  int NrOfHPs() const { return FNrOfHPs; }
  int Period() const { return FPeriod; }
  int Kept() const { return FKept; }

  void SetOnTrial(TOnTrial AOnTrial) { FOnTrial = std::move(AOnTrial); }

 private:
  // Total profit with the side series given; its EAR and absolute drawdown.
  void Evaluate(const std::vector<double>& ALong, const std::vector<double>& AShort,
                double ALongFactor, double AShortFactor, double& ARisk, double& AReward);
  // The criterion's value of a trial and whether it beats ABest.
  bool Improves(double ARisk, double AReward, double ABest, double& AValue) const;
  void Phase(int AFirstRank, int AEndRank, double& ABest, float& ALongSum, float& AShortSum);

  const TEWReference& FReference;
  int FNrOfHPs = 0;
  int FPeriod = 0;
  std::vector<float> FRankRatios;
  std::vector<double> FHPProfits[3];  // long, short, scratch
  TRiskReward FRiskReward;
  double FStartCriterion = 0;
  TDrawDown FDrawDown;
  int FKept = 0;
  TOnTrial FOnTrial;
};

}  // namespace orv
