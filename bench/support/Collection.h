// A data collection as the benchmarks time it: the CSI folder made from the
// shared daily files, its symbols, and one run of an update class over a
// database (the window's quotes manager as the fallback, the main loop pumped
// until the run ends).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/MainLoop.h"
#include "engine/QuoteUpdate.h"
#include "engine/Quotes.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

namespace orvbench {

// The CSI data folder ADir (with a trailing "/") made from the shared data by
// tools/make_csi_folder on first use; false when it could not be made.
inline bool EnsureCsiFolder(const std::string& ADir, const std::string& ASharedData) {
  if (std::filesystem::exists(ADir + "SPX-I.csv")) return true;
  const std::string cmd = "python3 '" + std::string(ORVANDEL_SOURCE_DIR) +
                          "/tools/make_csi_folder' '" + ADir + "' --data '" + ASharedData +
                          "' >/dev/null";
  return std::system(cmd.c_str()) == 0;
}

// The stock symbols of a CSI folder (not its index files), sorted.
inline std::vector<std::string> CsiSymbols(const std::string& ADir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(ADir)) {
    const std::string stem = e.path().stem().string();
    if (e.path().extension() == ".csv" && stem != "SPX-I" && stem != "@DJIA-I") out.push_back(stem);
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct TCollectionFigures {
  double Seconds = 0;
  int Stored = 0;
  int Symbols = 0;
  long long Quotes = 0;
  long long Bytes = 0;
  // Price files only: files read whole and kept unchanged; -1 otherwise.
  int Read = -1;
  int Unchanged = -1;
};

template <typename TUpdate>
TCollectionFigures RunCollection(const std::string& APath, int AThreads,
                                 const std::string& AFolder) {
  TCollectionFigures r;
  orv::TPMDatabase db(APath);
  orv::TSnP500::Global().Load(db);
  orv::TMainLoop loop;
  orv::TQuotesManager quotes(&db);
  TUpdate update(orv::TQuoteUpdateContext{db, &quotes, orv::TSnP500::Global()},
                 orv::TOnQuoteUpdateDone());
  update.SetThreadCount(AThreads);
  update.SetCSIDirectory(AFolder);
  const auto start = std::chrono::steady_clock::now();
  update.Execute();
  loop.RunUntil([&] { return update.Finished(); });
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.Stored = update.DbaseData().SymbolsStored.load();
  r.Symbols = update.SymbolCount();
  if constexpr (requires { update.FilesRead(); }) {
    r.Read = update.FilesRead();
    r.Unchanged = update.FilesUnchanged();
  }
  r.Quotes = db.TableSize(orv::TDBTables::dtQuotes);
  r.Bytes = db.GetDiskSize();
  if (!update.Error().empty()) std::printf("  error: %s\n", update.Error().c_str());
  return r;
}

}  // namespace orvbench
