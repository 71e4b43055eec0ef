// TRiskReward: a drawdown and a growth rate that belong together (one curve,
// one run, one start week), and the records built around it.
#pragma once

#include <array>
#include <cstdint>

namespace orv {

class TRiskReward {
 public:
  TRiskReward() = default;
  TRiskReward(double ARisk, double AReward, std::uint16_t AWeek)
      : FWeek(AWeek), FRisk(ARisk), FReward(AReward) {}

  // Risk and reward 0; the week is kept.
  void Clear() {
    FRisk = 0;
    FReward = 0;
  }

  std::uint16_t Week() const { return FWeek; }
  void SetWeek(std::uint16_t AWeek) { FWeek = AWeek; }
  // Maximum drawdown in percent, 0 or negative.
  double Risk() const { return FRisk; }
  void SetRisk(double ARisk) { FRisk = ARisk; }
  // Growth rate in percent, normally a CAGR.
  double Reward() const { return FReward; }
  void SetReward(double AReward) { FReward = AReward; }

  // Reward per percent of drawdown. A drawdown smaller than 1 % counts as 1 %
  // so that it cannot inflate the ratio.
  double MAR() const;
  // Drawdown per unit of growth (larger is worse); infinite without growth.
  double RiskRewardRatio() const;

 private:
  std::uint16_t FWeek = 0;
  double FRisk = 0;
  double FReward = 0;
};

enum TRiskRewardType : int { rrDefault = 0, rrWorst = 1, rrBest = 2 };

// The default, worst and best run of a worst-run analysis.
using TWorstrunData = std::array<TRiskReward, 3>;

// Risk, reward and MAR in single precision, as tables show them.
struct TRiskRewardMAR {
  float Risk = 0;
  float Reward = 0;
  float MAR = 0;

  void Assign(const TRiskReward& ARiskReward) {
    Risk = static_cast<float>(ARiskReward.Risk());
    Reward = static_cast<float>(ARiskReward.Reward());
    MAR = static_cast<float>(ARiskReward.MAR());
  }
  void Clear() { *this = TRiskRewardMAR(); }
};

}  // namespace orv
