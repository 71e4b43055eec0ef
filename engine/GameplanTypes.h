// The enumerations a game plan and the back test share, with the texts the
// window and the reports show for them. The ordinal is what is stored.
#pragma once

#include <cstdint>

#include "core/RiskReward.h"  // TRiskRewardType
#include "core/SortOrder.h"
#include "marketdata/BenchMark.h"  // TBenchMark, BenchMarkCaption
#include "store/Settings.h"        // TWalletCalculationMode
#include "store/ShareWeekData.h"   // TTradingDays

namespace orv {

// Ordinals 0 to 2 are what the risks blob stores; RisksFromBlob rejects any stored value not below
// TradeCount, so the count must follow the enumerators.
enum TTrade : std::uint8_t { ttLong = 0, ttShort, ttLongShort };
// Stored as one byte in both the risks weighting and the worst-run parts, and checked against
// OptimizeCriterionCount in each.
enum TOptimizeCriterion : std::uint8_t { tcRiskReward = 0, tcReward, tcRisk };
enum TPriceWeighting : std::uint8_t { pwASP = 0, pwUSP };
enum TWeighting : std::uint8_t { twEqual = 0, twPrice, twOptimized };
enum TInvestment : std::uint8_t { tiConstant = 0, tiCompound };

// Each count sizes its text array below. Where an enumeration is read from a blob, the count is
// also the bound an ordinal must stay under, so adding an enumerator means updating both the count
// and the texts.
inline constexpr int TradeCount = 3;
inline constexpr int OptimizeCriterionCount = 3;
inline constexpr int PriceWeightingCount = 2;
inline constexpr int WeightingCount = 3;
// These two count enumerations declared in the included headers; the back-test and rules readers
// use them as upper bounds.
inline constexpr int BenchMarkCount = 2;
inline constexpr int InvestmentCount = 2;
inline constexpr int TradingDaysCount = 2;
inline constexpr int SortOrderCount = 3;
inline constexpr int RiskRewardTypeCount = 3;

// Indexed by ordinal, so the texts must follow the enumerators' order: TradeText[ttLongShort] is
// "Long-Short".
inline constexpr const char* TradeText[TradeCount] = {"Long", "Short", "Long-Short"};
inline constexpr const char* OptimizeCriterionText[OptimizeCriterionCount] = {"Reward/Risk (MAR)",
                                                                              "Reward", "Risk"};
inline constexpr const char* OptimizeCriterionLongText[OptimizeCriterionCount] = {
    "Maximize Reward/Risk (MAR)", "Maximize Reward", "Minimize Risk"};
inline constexpr const char* PriceWeightingText[PriceWeightingCount] = {"Adjusted", "Historical"};
// The second short text stays "HSP" even though its enumerator is pwUSP.
inline constexpr const char* PriceWeightingShortText[PriceWeightingCount] = {"ASP", "HSP"};
inline constexpr const char* WeightingText[WeightingCount] = {"Equally weighted", "Price weighted",
                                                              "Opt. weighted"};
inline constexpr const char* WeightingShortText[WeightingCount] = {"Equal", "Price", "Opt."};
inline constexpr const char* BenchMarkText[BenchMarkCount] = {"S&P500", "DJIA"};
inline constexpr const char* RiskRewardTypeText[RiskRewardTypeCount] = {"Default", "Worst", "Best"};

}  // namespace orv
