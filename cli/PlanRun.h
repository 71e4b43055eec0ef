// What the commands that run a plan file share: the checked plan, and the
// quotes and index series its selection reads.
#pragma once

#include <memory>
#include <string>

#include "engine/PlanJson.h"
#include "engine/Quotes.h"
#include "marketdata/SnP500.h"

namespace orv {
class EDatabaseError;
class TPMDatabase;
}  // namespace orv

namespace orv::cli {

// The database of a back test, portfolio selection or trend export, its
// reads waiting for a collection's short writes. Refused with the
// collection text while a data collection replaces the weekly quotes.
std::unique_ptr<TPMDatabase> OpenForBacktest(const std::string& APath);

// Raises the collection text when AError is a lock conflict and a data
// collection holds the file at APath; returns otherwise.
void RefuseIfCollectionHolds(const std::string& APath, const EDatabaseError& AError);

// Reads the plan file, resolves its watch list by name and validates it
// against the database; prints the validation messages on standard error and
// raises when the plan is not valid.
TPlanFile LoadCheckedPlan(TPMDatabase& ADb, const std::string& APath);

// The database's weekly quotes and index series, loaded; raises with the
// load error, when there is no index series, or when a data collection
// started to replace the quotes meanwhile.
struct TPlanData {
  explicit TPlanData(TPMDatabase& ADb);
  TQuotesManager Quotes;
  TSnP500 Index;
};

}  // namespace orv::cli
