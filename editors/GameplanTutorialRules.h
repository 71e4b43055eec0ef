// The tutorial rules the game plan tab applies: a tutorial is never saved or
// changed under its own name, brings its own broker and follows the end of
// the stored history.
#pragma once

#include <string>

#include "core/TradeDate.h"
#include "engine/Gameplan.h"

namespace orv {

class TPMDatabase;

class TGameplanTutorialRules {
 public:
  // The name contains "T:".
  static bool IsTutorial(const std::string& AName);
  // The name with its first "T:" removed and the blanks around it trimmed.
  static std::string Trim(const std::string& AName);
  // "T: Broker1" for a tutorial plan with the Yahoo provider, else "T: Broker2";
  // the active broker stays when the tutorial broker is not stored.
  static void SelectBroker(TPMDatabase& ADb, const std::string& ATutorialName);
  // A tutorial plan (other than the one that ends in 2017) follows the end of
  // the history: its end date moves there and it is saved as changed. True
  // when it moved.
  static bool SetBacktestEndDate(TPMDatabase& ADb, TFGameplans& APlan, TTradeDate AHistoryEnd);
};

}  // namespace orv
