// trend-export DB --watchlist NAME [--start-week W] [--hp N] [--trend-weeks N]
// [--exclude-inactive] [--out FILE]: the trend of every stock of a watch list
// at every holding period, tab-separated.
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "analysis/TrendExport.h"
#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "cli/PlanRun.h"
#include "core/OutputFiles.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

constexpr const char* kTrendExportUsage =
    "trend-export DB --watchlist NAME [--start-week W] [--hp N] [--trend-weeks N] "
    "[--exclude-inactive] "
    "[--out FILE]";

// The usage text is appended once, by the command dispatcher.
[[noreturn]] void Usage(const std::string& AWhy) { throw EUsage(AWhy); }

// Declared ahead so that TrendExport can call it; it opens the database only after every argument
// has been checked.
int RunTrendExport(const std::string& ADatabase, const std::string& AWatchlist,
                   bool AIncludeInactive, const TTrendExportParams& AParams,
                   const std::string& AOutFile, std::ostream& AOut);

int TrendExport(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  // DB must come first and must not look like an option: rfind("--", 0) == 0 tests for the prefix,
  // so "trend-export --watchlist x" is refused.
  if (AArgs.empty() || AArgs[0].empty() || AArgs[0].rfind("--", 0) == 0) Usage("expects DB first");
  std::string watchlist, out;
  // Inactive stocks are included by default; only --exclude-inactive turns them off.
  bool includeInactive = true;
  TTrendExportParams params;
  for (std::size_t i = 1; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    // Returns the option's value and advances i past it, so the loop resumes after the value; a
    // missing or empty value is a usage error naming the option.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= AArgs.size() || AArgs[i + 1].empty()) Usage(a + " expects a value");
      return AArgs[++i];
    };
    if (a == "--watchlist")
      watchlist = value();
    else if (a == "--start-week")
      params.StartWeek = WholeAtLeast(a, value(), 1);
    else if (a == "--hp")
      params.HoldingPeriod = WholeOption(a, value(), 1, 52);
    else if (a == "--trend-weeks")
      params.TrendWeeks = WholeAtLeast(a, value(), 5);
    else if (a == "--exclude-inactive")
      includeInactive = false;
    else if (a == "--out")
      out = value();
    else
      Usage("unknown argument '" + a + "'");
  }
  if (watchlist.empty()) Usage("--watchlist NAME is required");
  // The output path is checked against the database before anything is opened.
  RefuseDatabaseOutputs(AArgs[0], {out});
  try {
    return RunTrendExport(AArgs[0], watchlist, includeInactive, params, out, AOut);
  } catch (const EDatabaseError& e) {
    // A database error first goes to RefuseIfCollectionHolds, which may throw its own error; if it
    // returns, the original error is rethrown unchanged.
    RefuseIfCollectionHolds(AArgs[0], e);
    throw;
  }
}

int RunTrendExport(const std::string& ADatabase, const std::string& AWatchlist,
                   bool AIncludeInactive, const TTrendExportParams& AParams,
                   const std::string& AOutFile, std::ostream& AOut) {
  auto db = OpenForBacktest(ADatabase);
  const int id = db->WatchlistID(AWatchlist);
  // WatchlistID returns 0 for a name it does not know.
  if (id == 0) throw std::runtime_error("no watch list named '" + AWatchlist + "'");
  TPlanData data(*db);
  TMemoryLookupList list;
  // Fills list with the watch list's stocks, adding inactive ones only when AIncludeInactive is
  // set.
  data.Quotes.GetWatchlist(list, id, AIncludeInactive);
  // An export without a single stock would pass for a result.
  if (list.Count() == 0)
    throw std::runtime_error("watch list '" + AWatchlist + "' holds no " +
                             (AIncludeInactive ? "" : "active ") + "stock with weekly quotes");
  // The week of the index's last Friday bounds the export and is also used for the week count in
  // the summary.
  const int lastWeek = data.Index.LastFriday().Week();
  // Without --out the table goes to AOut with no summary line, so standard output holds only the
  // table.
  if (AOutFile.empty()) {
    WriteTrendExport(AOut, data.Quotes, list, AParams, lastWeek);
    return 0;
  }
  CheckOutputFile(AOutFile);
  // Binary mode with trunc overwrites an existing file and writes line ends untranslated.
  std::ofstream f(AOutFile, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("Cannot create file '" + AOutFile + "'");
  WriteTrendExport(f, data.Quotes, list, AParams, lastWeek);
  // The flush is checked so that a write failure is reported instead of being lost when the file
  // closes.
  if (!f.flush()) throw std::runtime_error("Cannot write file '" + AOutFile + "'");
  AOut << "trend stocks=" << list.Count() << " weeks=" << TrendExportWeeks(AParams, lastWeek).size()
       << " last-week=" << lastWeek << "\n";
  return 0;
}

}  // namespace

TCommand TrendExportCommand() {
  return {"trend-export", kTrendExportUsage,
          "the trend of every stock of watch list NAME at every holding period from week W "
          "(tab-separated)",
          TrendExport};
}

}  // namespace orv::cli
