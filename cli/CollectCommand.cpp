// orvandel-cli collect DB --provider csi|yahoo|files ...: the historical data
// collection without a window, with its progress on standard error. Ctrl-C
// stops the workers; the previous data then stays readable from the backup.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/CollectOptions.h"
#include "cli/Commands.h"
#include "core/MainLoop.h"
#include "engine/CSIQuoteUpdate.h"
#include "engine/FilesQuoteUpdate.h"
#include "engine/Quotes.h"
#include "engine/VolatilityUpdate.h"
#include "engine/YahooQuoteUpdate.h"
#include "marketdata/BenchMark.h"
#include "marketdata/PriceFolder.h"
#include "marketdata/SnP500.h"
#include "marketdata/SnP500Update.h"
#include "marketdata/Symbols.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv::cli {

using enum TDBTables;

namespace {

std::atomic<bool> GInterrupted{false};

extern "C" void OnInterrupt(int) { GInterrupted.store(true); }

// Progress texts go to standard error, one line each.
class TStderrLabel : public IUiLabel {
 public:
  void SetText(const std::string& AText) override {
    if (!AText.empty() && AText != FLast) std::cerr << AText << "\n";
    FLast = AText;
  }

 private:
  std::string FLast;
};

// The symbol files of a CSI folder: "<symbol>.csv", without the index files.
std::vector<std::string> FolderSymbols(const std::string& ADir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ADir, ec)) {
    if (!entry.is_regular_file(ec) || entry.path().extension() != ".csv") continue;
    std::string stem = entry.path().stem().string();
    if (!stem.empty() && stem.back() == '\'') stem.pop_back();
    if (stem == BenchMarkSymbol(prCSI, tbSP500) || stem == BenchMarkSymbol(prCSI, tbDJIA)) continue;
    out.push_back(stem);
  }
  if (ec) throw std::runtime_error("cannot read the data folder '" + ADir + "'");
  return out;
}

std::vector<std::string> FileSymbols(const std::string& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the symbol file '" + AFile + "'");
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Cleans the raw names into the provider's spelling; names that could
// leave the data folder or are no ticker are refused, each with a warning.
void CleanSymbols(TSymbolSortList& AList, const std::vector<std::string>& ARaw,
                  TProvider AProvider) {
  std::set<std::string> seen;
  TSymbolSortList& list = AList;
  for (const std::string& raw : ARaw) {
    std::string reason;
    const std::string symbol = CleanSymbol(raw, reason);
    if (symbol.empty()) {
      if (!reason.empty())
        std::cerr << "symbol '" << OneLine(raw) << "' refused: " << reason << "\n";
      continue;
    }
    const std::string spelled = TSymbols::Verify(symbol, AProvider);
    if (spelled.empty() || !seen.insert(spelled).second) continue;
    list.Add(spelled);
  }
}

std::string Seconds(double ASeconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ASeconds);
  return text;
}

// Runs the main loop until the update is finished; Ctrl-C aborts it.
void RunUpdate(TMainLoop& ALoop, TCustomQuoteUpdate& AUpdate) {
  bool aborting = false;
  ALoop.RunUntil([&] {
    if (GInterrupted.load() && !aborting) {
      aborting = true;
      std::cerr << "Stopping ...\n";
      AUpdate.Abort();
    }
    return AUpdate.Finished();
  });
}

class TSignalGuard {
 public:
  TSignalGuard() {
    GInterrupted.store(false);
    FInt = std::signal(SIGINT, OnInterrupt);
    FTerm = std::signal(SIGTERM, OnInterrupt);
  }
  ~TSignalGuard() {
    std::signal(SIGINT, FInt);
    std::signal(SIGTERM, FTerm);
  }

 private:
  void (*FInt)(int);
  void (*FTerm)(int);
};

}  // namespace

std::string CleanSymbol(const std::string& ARaw, std::string& AReason) {
  AReason.clear();
  std::string s = ARaw;
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  if (s.empty()) return s;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (s.size() > MaxSymbolLength) {
    AReason = "longer than 10 characters";
    return {};
  }
  if (s.find("..") != std::string::npos || s == ".") {
    AReason = "not a ticker";
    return {};
  }
  for (char c : s) {
    const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
                    c == '^' || c == '@' || c == '_' || c == '&';
    if (!ok) {
      AReason = "holds the character '" + std::string(1, c) + "'";
      return {};
    }
  }
  return s;
}

int CollectCommand(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  const TCollectOptions options = ParseCollectOptions(AArgs);
  // The message of a missing file stays the one this command always gave.
  if (!DatabaseFileExists(options.Database))
    throw std::runtime_error("Database not found: '" + options.Database + "'");
  auto opened = OpenDatabase(options.Database);
  TPMDatabase& db = *opened;
  // A collection of the current version is where lost tables and columns
  // are put back.
  db.RepairTables();
  TProvider provider = db.Provider();
  if (provider == prNone) {
    db.ProviderSave(options.Provider);
    db.AfterRestore();
    provider = db.Provider();
  }
  if (provider != options.Provider)
    throw std::runtime_error(std::string("the database is collected from ") +
                             TPMDatabase::ProviderName(provider));

  // The catalogue gets the symbols it lacks.
  TPriceFolderListing listing;
  if (provider == prFiles) {
    listing = ListPriceFolder(options.DataDir);
    if (!listing.Readable)
      throw std::runtime_error("cannot read the data folder '" + options.DataDir + "'");
    for (const TPriceFolderRefusal& r : listing.Refused)
      std::cerr << "skipped " << OneLine(r.Name) << ": " << OneLine(r.Reason) << "\n";
    // Later collections and the window's update read the same folder, from
    // wherever they are started.
    std::error_code ec;
    std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(options.DataDir), ec);
    if (ec) folder = std::filesystem::absolute(options.DataDir).lexically_normal();
    db.PriceFolderSave(folder.string());
  }
  std::vector<std::string> raw;
  if (!options.SymbolsFile.empty())
    raw = FileSymbols(options.SymbolsFile);
  else if (provider == prFiles)
    for (const TPriceFolderFile& file : listing.Files) raw.push_back(file.Symbol);
  else
    raw = FolderSymbols(options.DataDir);
  TSymbolSortList symbols;
  CleanSymbols(symbols, raw, provider);
  db.CompaniesAdd(symbols);
  // Stored before the index series: its rebuild and the prices read it, and a
  // collection without --as-of lifts an earlier one.
  db.DataAsOfSave(options.AsOf);

  // The index series first: it is the calendar of the weekly quotes.
  std::cerr << "Updating the index series\n";
  TSnP500& calendar = TSnP500::Global();
  {
    TSnP500Update update(db, calendar);
    if (provider == prCSI || provider == prFiles) update.SetDatapath(options.DataDir);
    // Rebuilt every time: without a provider end date (offline) an unforced
    // update would keep an empty or outdated table.
    update.Update(true);
    for (const std::string& note : update.Report().Ignored) std::cerr << note << "\n";
  }
  if (!calendar.Load(db) || calendar.Count() == 0)
    throw std::runtime_error("the index series could not be built");

  TMainLoop loop;
  TSignalGuard signals;
  TQuotesManager quotes(&db);
  const auto start = std::chrono::steady_clock::now();
  TQuoteUpdate run({db, &quotes, calendar}, {}, std::make_shared<TStderrLabel>(), nullptr);
  TCustomQuoteUpdate& update = run.Update();
  if (provider == prCSI) update.SetCSIDirectory(options.DataDir);
  auto* files = dynamic_cast<TFilesQuoteUpdate*>(&update);
  if (files) {
    files->SetFolder(options.DataDir);
    // The catalogue got the symbols asked for above.
    files->SetAddFolderSymbols(false);
  }
  update.SetThreadCount(options.Threads);
  run.Execute();
  RunUpdate(loop, update);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!update.Error().empty()) throw std::runtime_error(update.Error());
  if (update.Aborted())
    throw std::runtime_error("interrupted; the data from before the run stays readable");

  // A collected database counts as collected: the window must not take it
  // for a new one and start a first collection over its data.
  if (!db.Initialized()) {
    db.Updates_Defaults();
    db.SetUpdateState(usDone);
  }

  // As the staged collection finalises: the data tab's chart of random picks.
  TStderrLabel progress;
  UpdateStoredVolatility(db, quotes, true, RandomPicksVolatility(db, calendar),
                         [&progress](const std::string& AText) { progress.SetText(AText); });

  std::set<std::string> failed;
  for (const TFUpdateError& e : update.DbaseData().HttpErrorList) {
    failed.insert(e.Symbol);
    if (files) std::cerr << "skipped " << e.Symbol << ": " << OneLine(e.Reason) << "\n";
  }
  if (files && files->NothingNew()) {
    // Nothing was read: the errors are those of the collection that stored the data.
    std::cerr << "No price file changed since the last collection.\n";
    auto t = db.GetUniTable("SELECT DISTINCT Symbol FROM UpdateErrors;");
    for (; !t->Eof(); t->Next()) failed.insert(t->FieldAsString(0));
  }
  const int histories = db.TableSize(dtCompanyHistory);
  AOut << "symbols=" << update.SymbolCount() << " ok=" << update.DbaseData().SymbolsStored.load()
       << " nodata=" << std::max(0, update.SymbolCount() - histories) << " errors=" << failed.size()
       << " quotes=" << db.TableSize(dtQuotes) << " seconds=" << Seconds(seconds)
       << " volatility_points=" << db.TableSize(dtVolatility);
  if (files)
    AOut << " files_read=" << files->FilesRead() << " files_unchanged=" << files->FilesUnchanged()
         << " files_refused=" << listing.Refused.size() + failed.size();
  AOut << "\n";
  return 0;
}

}  // namespace orv::cli
