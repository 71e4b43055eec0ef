/*
 * Finds per-rank weights by a coordinate-wise hill climb. Initialize loads the long and short
 * profit series per holding period from the reference and scores the equal-weight start. Optimize
 * runs one or two Phase sweeps that nudge each rank's ratio by Step. Each trial rebuilds only the
 * affected side's series in the scratch slot, scores it with Evaluate and keeps it when Improves
 * reports a better criterion. On a kept step the trial series is swapped into place and
 * FRankRatios, FRiskReward and FKept are updated; NormalizeRatios rescales the result afterwards.
 */
#include "engine/Optimize.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Metrics.h"

namespace orv {

namespace {
// Slots of FHPProfits: the two side series and the trial buffer that is swapped in when a step is
// kept.
enum : int { hpLong = 0, hpShort = 1, hpScratch = 2 };
}

bool TOptimize::Initialize(int AWeek) {
  FKept = 0;
  const int n = FReference.GetNrOfHPs(AWeek);
  // A negative count means the reference cannot cover AWeek; only FKept has been reset at this
  // point.
  if (n < 0) return false;
  if (!FReference.GetProfits(FHPProfits[hpLong], FHPProfits[hpShort], n)) return false;
  FNrOfHPs = n;
  // The span in weeks over which EAR is taken, for example 12 holding periods of 4 weeks give 48.
  FPeriod = n * FReference.HoldingPeriod();
  FHPProfits[hpScratch].assign(static_cast<std::size_t>(n), 0.0);
  FRankRatios.assign(static_cast<std::size_t>(FReference.PFSize()), 1.0f);

  double risk = 0, reward = 0;
  // An unhedged plan passes a short factor of 0, so only the long series counts.
  Evaluate(FHPProfits[hpLong], FHPProfits[hpShort], 1.0, FReference.IsHedged() ? 1.0 : 0.0, risk,
           reward);
  FRiskReward = TRiskReward(risk, reward, static_cast<std::uint16_t>(AWeek));
  switch (FReference.Criterion()) {
    case tcRiskReward:
      FStartCriterion = FRiskReward.RiskRewardRatio();
      break;
    case tcReward:
      FStartCriterion = reward;
      break;
    case tcRisk:
      FStartCriterion = risk;
      break;
  }
  return true;
}

void TOptimize::Evaluate(const std::vector<double>& ALong, const std::vector<double>& AShort,
                         double ALongFactor, double AShortFactor, double& ARisk, double& AReward) {
  const double capital = FReference.InitialCapital();
  // Each evaluation restarts the drawdown from the initial capital, so trials do not affect one
  // another.
  FDrawDown.InitAbsolute(capital, 0);
  double total = 0;
  const std::size_t n = static_cast<std::size_t>(FNrOfHPs);
  if (AShortFactor != 0) {
    for (std::size_t j = 0; j < n; ++j) {
      total += ALongFactor * ALong[j] + AShortFactor * AShort[j];
      FDrawDown.Max(total);
    }
  } else {
    for (std::size_t j = 0; j < n; ++j) {
      total += ALongFactor * ALong[j];
      FDrawDown.Max(total);
    }
  }
  AReward = EAR(capital, capital + total, FPeriod);
  ARisk = FDrawDown.Max();
}

bool TOptimize::Improves(double ARisk, double AReward, double ABest, double& AValue) const {
  switch (FReference.Criterion()) {
    case tcReward:
      AValue = AReward;
      return AReward > ABest;
    case tcRisk:
      // Drawdowns are 0 or negative: larger is shallower.
      AValue = ARisk;
      return ARisk > ABest;
    case tcRiskReward:
      // A reward that is zero, negative or NaN never counts as an improvement, which also keeps
      // the division below away from zero.
      if (!(AReward > 0)) return false;
      // Risk per unit of reward, where lower is better.
      AValue = std::fabs(ARisk / AReward);
      return AValue < ABest;
  }
  return false;
}

void TOptimize::Phase(int AFirstRank, int AEndRank, double& ABest, float& ALongSum,
                      float& AShortSum) {
  const int hedgedRank = FReference.HedgedRank();
  const bool hedged = FReference.IsHedged();
  const std::size_t n = static_cast<std::size_t>(FNrOfHPs);
  const auto& rankProfits = FReference.RankProfits();
  for (int pass = 1; pass <= Passes; ++pass) {
    // Odd passes try lowering each ratio and even passes try raising it.
    const float delta = (pass % 2 == 1) ? -Step : Step;
    for (int r = AFirstRank; r < AEndRank; ++r) {
      const bool isLong = r < hedgedRank;
      float& sum = isLong ? ALongSum : AShortSum;
      const int side = isLong ? hpLong : hpShort;
      const float oldSum = sum;
      sum += delta;
      const std::vector<double>& series = FHPProfits[side];
      std::vector<double>& scratch = FHPProfits[hpScratch];
      const std::vector<double>& profit = rankProfits[static_cast<std::size_t>(r)].Profit;
      // One multiply-add per period: only this side's series changes.
      for (std::size_t j = 0; j < n; ++j) scratch[j] = series[j] + delta * profit[j];
      // The factors rescale a side as if its ratios summed to HedgedRank: with HedgedRank 10, a
      // long step of -0.05 gives longFactor 10 / 9.95.
      const double longFactor = hedgedRank / static_cast<double>(ALongSum);
      const double shortFactor = hedged ? hedgedRank / static_cast<double>(AShortSum) : 0.0;
      double risk = 0, reward = 0, value = 0;
      if (isLong)
        Evaluate(scratch, FHPProfits[hpShort], longFactor, shortFactor, risk, reward);
      else
        Evaluate(FHPProfits[hpLong], scratch, longFactor, shortFactor, risk, reward);
      const bool kept = Improves(risk, reward, ABest, value);
      if (kept) {
        ABest = value;
        FRankRatios[static_cast<std::size_t>(r)] += delta;
        FRiskReward.SetRisk(risk);
        FRiskReward.SetReward(reward);
        // After the swap the former series sits in the scratch slot and is overwritten by the next
        // trial.
        std::swap(FHPProfits[side], scratch);
        ++FKept;
      } else {
        // A rejected trial restores the side sum, so the factors of later trials match the kept
        // ratios.
        sum = oldSum;
      }
      if (FOnTrial) FOnTrial(pass, r, delta, kept);
    }
  }
}

void TOptimize::Optimize(int /*AWeek*/) {
  double best = FStartCriterion;
  const int hedgedRank = FReference.HedgedRank();
  float longSum = static_cast<float>(hedgedRank);
  float shortSum = static_cast<float>(hedgedRank);
  const int size = static_cast<int>(FRankRatios.size());
  // A hedged plan with FirstLongThenShort climbs the long ranks first and then the short ranks;
  // otherwise a single sweep covers every rank.
  if (FReference.IsHedged() && FReference.FirstLongThenShort()) {
    Phase(0, hedgedRank, best, longSum, shortSum);
    Phase(hedgedRank, size, best, longSum, shortSum);
  } else {
    Phase(0, size, best, longSum, shortSum);
  }
}

void TOptimize::NormalizeRatios() {
  const int hedgedRank = FReference.HedgedRank();
  const int size = static_cast<int>(FRankRatios.size());
  auto scale = [&](int AFirst, int AEnd) {
    float sum = 0;
    for (int r = AFirst; r < AEnd; ++r) sum += FRankRatios[static_cast<std::size_t>(r)];
    // A side whose ratios sum to zero is left unchanged rather than divided by zero.
    if (sum == 0) return;
    const float f = static_cast<float>(hedgedRank) / sum;
    for (int r = AFirst; r < AEnd; ++r) FRankRatios[static_cast<std::size_t>(r)] *= f;
  };
  // The long ranks end at HedgedRank or at the end of the list, whichever comes first.
  scale(0, std::min(hedgedRank, size));
  if (FReference.IsHedged()) scale(hedgedRank, size);
}

}  // namespace orv
