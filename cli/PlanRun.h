// What the commands that run a plan file share: the checked plan, and the
// quotes and index series its selection reads.
#pragma once

#include <string>

#include "engine/PlanJson.h"
#include "engine/Quotes.h"
#include "marketdata/SnP500.h"

namespace orv {
class TPMDatabase;
}

namespace orv::cli {

// Reads the plan file, resolves its watch list by name and validates it
// against the database; prints the validation messages on standard error and
// raises when the plan is not valid.
TPlanFile LoadCheckedPlan(TPMDatabase& ADb, const std::string& APath);

// The database's weekly quotes and index series, loaded; raises with the
// load error, or when there is no index series.
struct TPlanData {
  explicit TPlanData(TPMDatabase& ADb);
  TQuotesManager Quotes;
  TSnP500 Index;
};

}  // namespace orv::cli
