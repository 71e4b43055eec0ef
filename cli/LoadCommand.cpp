// orvandel-cli load DB: loads every weekly quote into memory, as a back test
// would, and reports what the load took.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "engine/Quotes.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv::cli {

int LoadCommand(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  // An empty name would open the configured database instead of the one named.
  if (AArgs.size() != 1 || AArgs[0].empty()) throw EUsage("expects one argument: DB");
  // The message of a missing file stays the one this command always gave.
  if (!DatabaseFileExists(AArgs[0]))
    throw std::runtime_error("Database not found: '" + AArgs[0] + "'");
  auto opened = OpenDatabase(AArgs[0]);
  TPMDatabase& db = *opened;
  TQuotesManager quotes(&db);
  const auto start = std::chrono::steady_clock::now();
  const bool loaded = quotes.Load([](const std::string& AText) {
    if (!AText.empty()) std::cerr << AText << "\n";
  });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!loaded) throw std::runtime_error(quotes.LoadError());
  char secs[32];
  std::snprintf(secs, sizeof secs, "%.3f", seconds);
  AOut << "weeks=" << quotes.Quotes().WeekCount() << " stocks=" << quotes.HistoryList()->Count()
       << " records=" << quotes.RecordsLoaded() << " bytes=" << quotes.Quotes().MemoryBytes()
       << " seconds=" << secs << "\n";
  return 0;
}

}  // namespace orv::cli
