/*
 * Applies the tutorial rules by name. A plan counts as a tutorial when its name holds "T:", but
 * only names in the fixed list pick the first tutorial broker or follow the history's end.
 * SetBacktestEndDate checks a shorter list that leaves out the last entry.
 */
#include "editors/GameplanTutorialRules.h"

#include <algorithm>
#include <array>

#include "engine/GameplanStore.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

constexpr std::array<const char*, 6> TutorialPlans = {
    "T: Best15ETF",     "T: Best12EPS", "T: BestCoveredStocks",
    "T: BestDivStocks", "T: SnP500",    "T: MaxAbsReturn1000stocks2017"};

// True when AName equals one of the first ACount listed names; a count below the list's size
// leaves the later names out.
bool IsTutorialPlan(const std::string& AName, std::size_t ACount) {
  return std::any_of(TutorialPlans.begin(), TutorialPlans.begin() + static_cast<long>(ACount),
                     [&](const char* p) { return AName == p; });
}

}  // namespace

bool TGameplanTutorialRules::IsTutorial(const std::string& AName) {
  return AName.find("T:") != std::string::npos;
}

// Example: " T:  Plan " loses "T:" to become "   Plan " and returns "Plan"; a name made only of
// "T:" and blanks gives an empty string.
std::string TGameplanTutorialRules::Trim(const std::string& AName) {
  std::string s = AName;
  const auto pos = s.find("T:");
  if (pos == std::string::npos) return s;
  s.erase(pos, 2);
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void TGameplanTutorialRules::SelectBroker(TPMDatabase& ADb, const std::string& ATutorialName) {
  const bool first =
      IsTutorialPlan(ATutorialName, TutorialPlans.size()) && ADb.Provider() == prYahoo;
  // When the named broker cannot be selected, the argument-less BrokerSelect is called instead.
  if (!ADb.BrokerSelect(first ? "T: Broker1" : "T: Broker2")) ADb.BrokerSelect();
}

bool TGameplanTutorialRules::SetBacktestEndDate(TPMDatabase& ADb, TFGameplans& APlan,
                                                TTradeDate AHistoryEnd) {
  // Nothing changes and nothing is saved for a name outside the first five entries, for an invalid
  // history end, or when the end date is already there.
  if (!IsTutorialPlan(APlan.Name, TutorialPlans.size() - 1) || !AHistoryEnd.IsValid() ||
      APlan.Backtest.End_Date == AHistoryEnd)
    return false;
  APlan.Backtest.End_Date = AHistoryEnd;
  GameplanSave(ADb, APlan, true);
  return true;
}

}  // namespace orv
