#include "cli/PlanRun.h"

#include <iostream>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

void RequireFinishedCollection(TPMDatabase& ADb) {
  if (ADb.CollectionUnfinished()) throw std::runtime_error(TPMDatabase::CollectionUnfinishedText);
}

}  // namespace

std::unique_ptr<TPMDatabase> OpenForBacktest(const std::string& APath) {
  // A collection holding the file is said as such; every other kind of file
  // gets the common check's answer from OpenDatabase.
  if (CheckDatabaseFile(APath).Kind == TDatabaseKind::dkInUse &&
      TPMDatabase::CollectionUnderway(APath))
    throw std::runtime_error(TPMDatabase::CollectionUnfinishedText);
  auto db = OpenDatabase(APath);
  db->BusyTimeout(TPMDatabase::CollectionLockWaitMs);
  RequireFinishedCollection(*db);
  return db;
}

void RefuseIfCollectionHolds(const std::string& APath, const EDatabaseError& AError) {
  if (TPMDatabase::IsLockConflict(AError) && TPMDatabase::CollectionUnderway(APath))
    throw std::runtime_error(TPMDatabase::CollectionUnfinishedText);
}

TPlanFile LoadCheckedPlan(TPMDatabase& ADb, const std::string& APath) {
  TTradeDate start, end;
  ADb.QuotesHistoryPeriod(start, end, GeneralWatchlistID, false);
  TPlanFile file;
  try {
    file = PlanFromJson(ReadTextFile(APath), end);
  } catch (const EPlanFile& e) {
    throw std::runtime_error("'" + APath + "': " + e.what());
  }
  TFGameplans& plan = file.Plan;
  // The general list needs no key; an unknown name fails validation as a
  // watch list that cannot be loaded.
  if (!plan.Watchlist.GWLSelected) {
    const int id = plan.WatchlistName.empty() ? 0 : ADb.WatchlistID(plan.WatchlistName);
    plan.Watchlist.id = id > 0 ? id : 0;
  }
  TErrorList errors;
  const int watchlistSize =
      plan.Watchlist.GWLSelected || plan.Watchlist.id > 0 ? ADb.WatchlistSize(plan.Watchlist) : 0;
  if (!plan.Verify(errors, end, watchlistSize)) {
    for (const std::string& line : errors) std::cerr << line << "\n";
    throw std::runtime_error("game plan '" + plan.Name + "' is not valid");
  }
  return file;
}

TPlanData::TPlanData(TPMDatabase& ADb) : Quotes(&ADb) {
  std::cerr << "Loading historical data\n";
  if (!Quotes.Load()) {
    // A collection that started meanwhile explains a failed load better.
    try {
      RequireFinishedCollection(ADb);
    } catch (const EDatabaseError& e) {
      RefuseIfCollectionHolds(ADb.Filename(), e);
    }
    throw std::runtime_error(Quotes.LoadError());
  }
  Index.Load(ADb);
  if (Index.Count() == 0) throw std::runtime_error("the database holds no index series");
  // A collection that started during the load may have cut what was read.
  RequireFinishedCollection(ADb);
}

}  // namespace orv::cli
