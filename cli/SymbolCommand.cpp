// orvandel-cli symbol DB SYMBOL [--data DIR]: the single-symbol diagnostic
// run, which writes the symbol's weeks into the diagnostic table
// ZSymbol_Quotes and leaves the regular tables alone.
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/CollectOptions.h"
#include "cli/Commands.h"
#include "core/MainLoop.h"
#include "engine/CSIQuoteUpdate.h"
#include "engine/FilesQuoteUpdate.h"
#include "engine/YahooQuoteUpdate.h"
#include "marketdata/SnP500.h"
#include "marketdata/Symbols.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv::cli {

// Parses DB, SYMBOL and an optional --data DIR in any order, opens the database and runs the
// provider's quote update for that single symbol inside the main loop. It prints the symbol, the
// weeks stored and the elapsed seconds. Argument problems raise EUsage; every other failure raises
// std::runtime_error.
int SymbolCommand(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  std::vector<std::string> positional;
  std::string dataDir;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    if (AArgs[i] == "--data") {
      // A trailing --data, or one followed by an empty argument, is refused rather than leaving
      // dataDir silently empty.
      if (i + 1 >= AArgs.size() || AArgs[i + 1].empty()) throw EUsage("--data needs a value");
      dataDir = AArgs[++i];
    } else if (!AArgs[i].empty() && AArgs[i][0] == '-') {
      throw EUsage("unknown option '" + AArgs[i] + "'");
    } else {
      positional.push_back(AArgs[i]);
    }
  }
  // Exactly two positionals are allowed, so "db AAPL --data dir" gives {db, AAPL}, while a third
  // word or a missing symbol is refused.
  if (positional.size() != 2 || positional[0].empty())
    throw EUsage("expects DB SYMBOL [--data DIR]");
  std::string reason;
  // CleanSymbol returns the symbol to use, or an empty string when it refuses one; the refusal
  // message adds the reason only when reason was filled.
  std::string symbol = CleanSymbol(positional[1], reason);
  if (symbol.empty())
    throw EUsage("symbol '" + positional[1] + "' refused" + (reason.empty() ? "" : ": " + reason));

  // The message of a missing file stays the one this command always gave.
  if (!DatabaseFileExists(positional[0]))
    throw std::runtime_error("Database not found: '" + positional[0] + "'");
  auto opened = OpenDatabase(positional[0]);
  TPMDatabase& db = *opened;
  const TProvider provider = db.Provider();
  // Only these three providers have an update class below, so any other provider stops the command
  // here.
  if (provider != prCSI && provider != prYahoo && provider != prFiles)
    throw std::runtime_error("the database has no data provider");
  TSymbols::Verify(symbol, provider);
  TSnP500& calendar = TSnP500::Global();
  // The global index series is reloaded from this database; a failed load and an empty series are
  // both fatal because the update context is built on it.
  if (!calendar.Load(db) || calendar.Count() == 0)
    throw std::runtime_error("the database has no index series");

  TMainLoop loop;
  std::unique_ptr<TCustomQuoteUpdate> update;
  const TQuoteUpdateContext context{db, nullptr, calendar};
  // The update class follows the provider, and the files update also gets dataDir as its folder,
  // even when --data was not given.
  if (provider == prCSI) {
    update = std::make_unique<TCSIQuoteUpdate>(context, TOnQuoteUpdateDone());
  } else if (provider == prFiles) {
    auto files = std::make_unique<TFilesQuoteUpdate>(context, TOnQuoteUpdateDone());
    files->SetFolder(dataDir);
    update = std::move(files);
  } else {
    update = std::make_unique<TYahooQuoteUpdate>(context, TOnQuoteUpdateDone());
  }
  // A non-empty --data is also handed to SetCSIDirectory, whichever provider was chosen.
  if (!dataDir.empty()) update->SetCSIDirectory(dataDir);
  const auto start = std::chrono::steady_clock::now();
  update->Execute(symbol);
  // Execute only starts the work; RunUntil keeps the main loop running until the update reports
  // Finished, so the timing covers the whole run.
  loop.RunUntil([&] { return update->Finished(); });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // An error text from the update takes precedence over the week count.
  if (!update->Error().empty()) throw std::runtime_error(update->Error());
  // The week count is read back from ZSymbol_Quotes after the run, and zero rows counts as a
  // failure.
  const int weeks = db.TableSize("ZSymbol_Quotes");
  if (weeks == 0) throw std::runtime_error("no weekly quotes could be made for '" + symbol + "'");
  char secs[32];
  // Two decimals, for example 3.14159 s prints as "3.14".
  std::snprintf(secs, sizeof secs, "%.2f", seconds);
  AOut << "symbol=" << symbol << " weeks=" << weeks << " seconds=" << secs << "\n";
  return 0;
}

}  // namespace orv::cli
