/*
 * Computes the two ratios a drawdown and a growth rate give.
 */
#include "core/RiskReward.h"

#include <cmath>
#include <limits>

namespace orv {

double TRiskReward::MAR() const {
  // A drawdown of -0.4 returns Reward unchanged, as dividing by 1 would.
  if (FRisk >= -1) return FReward;
  return FReward / std::fabs(FRisk);
}

double TRiskReward::RiskRewardRatio() const {
  if (std::fabs(FReward) > 0) return std::fabs(FRisk / FReward);
  return std::numeric_limits<double>::infinity();
}

}  // namespace orv
