// The "Price files" collection of the whole stocks/ universe (337 files of
// the bulk "*.us.txt" layout, 1.73 M daily rows): the floor (reading the
// files and splitting them into lines), the parser alone, the collection
// with 1 and 2 reading threads, a repeat with no file changed and one with a
// single file changed; beside them the CSI collection of the same data, run
// in turns with the price-file collection, and the ratio of the two. The
// folder (links to the shared files) and the CSI folder are built into the
// build tree on first use.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/Collection.h"
#include "engine/CSIQuoteUpdate.h"
#include "engine/FilesQuoteUpdate.h"
#include "engine/Quotes.h"
#include "marketdata/CSIParser.h"
#include "marketdata/PriceFile.h"
#include "marketdata/PriceFolder.h"
#include "marketdata/SnP500.h"
#include "marketdata/SnP500Update.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

const std::string kSharedData = ORVANDEL_SHARED_DATA;

double SecondsSince(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

// One folder of links to every file of stocks/Stocks and stocks/ETFs.
std::string PriceFolder(const std::string& AWork) {
  const std::string dir = AWork + "/pricefiles_full";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* sub : {"/stocks/Stocks", "/stocks/ETFs"})
    for (const auto& e : fs::directory_iterator(kSharedData + sub))
      if (e.path().extension() == ".txt")
        fs::create_symlink(e.path(), dir + "/" + e.path().filename().string());
  return dir;
}

std::string NewFilesDatabase(const std::string& APath, TProvider AProvider,
                             const std::string& AFolder, const std::vector<std::string>& ASymbols) {
  fs::remove(APath);
  if (TKovoTables::Execute(APath, false) != TKovoTableError::deInitialized) return {};
  TPMDatabase db(APath);
  db.ProviderSave(AProvider);
  db.AfterRestore();
  TSymbolSortList list;
  for (const auto& s : ASymbols) list.Add(s);
  db.CompaniesAdd(list);
  if (AProvider == prFiles) db.PriceFolderSave(AFolder);
  TSnP500Update update(db, TSnP500::Global());
  update.SetDatapath(AFolder);
  update.Update(true);
  return APath;
}

void PrintRun(const char* ACase, const orvbench::TCollectionFigures& AFigures, double AFloor) {
  std::printf("%-40s %7.2f s %8.1f symbols/s  x%.1f floor  stored %d/%d", ACase, AFigures.Seconds,
              AFigures.Symbols / AFigures.Seconds, AFigures.Seconds / AFloor, AFigures.Stored,
              AFigures.Symbols);
  if (AFigures.Read >= 0) std::printf("  read %d unchanged %d", AFigures.Read, AFigures.Unchanged);
  std::printf("  quotes %lld\n", AFigures.Quotes);
}

// The best of a few runs: the machine's other work only ever adds time.
constexpr int kRepeats = 3;
// The two providers' collections are compared over more runs.
constexpr int kTurns = 7;

template <typename TRun>
orvbench::TCollectionFigures Best(TRun ARun) {
  orvbench::TCollectionFigures best;
  for (int i = 0; i < kRepeats; ++i) {
    const orvbench::TCollectionFigures r = ARun();
    if (i == 0 || r.Seconds < best.Seconds) best = r;
  }
  return best;
}

// The price-file and the CSI collection taken in turns, so that a slower
// spell of the machine weighs on both alike: the best run of each, and the
// median of the turns' ratios (files / CSI).
struct TTurns {
  orvbench::TCollectionFigures Files;
  orvbench::TCollectionFigures Csi;
  double MedianRatio = 0;
};

template <typename TFiles, typename TCsi>
TTurns BestOfTurns(TFiles AFiles, TCsi ACsi) {
  TTurns turns;
  std::vector<double> ratios;
  for (int i = 0; i < kTurns; ++i) {
    // Each goes first in every other turn: the one after the other meets
    // the write-back of the database its forerunner left.
    orvbench::TCollectionFigures f, c;
    if (i % 2 == 0) {
      f = AFiles();
      c = ACsi();
    } else {
      c = ACsi();
      f = AFiles();
    }
    if (i == 0 || f.Seconds < turns.Files.Seconds) turns.Files = f;
    if (i == 0 || c.Seconds < turns.Csi.Seconds) turns.Csi = c;
    ratios.push_back(f.Seconds / c.Seconds);
  }
  std::sort(ratios.begin(), ratios.end());
  turns.MedianRatio = ratios[ratios.size() / 2];
  return turns;
}

template <typename TParse>
double BestSeconds(TParse AParse) {
  double best = 0;
  for (int i = 0; i < kRepeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    AParse();
    const double seconds = SecondsSince(start);
    if (i == 0 || seconds < best) best = seconds;
  }
  return best;
}

}  // namespace

int main() {
  if (!fs::is_directory(kSharedData + "/stocks")) {
    std::printf("PriceFiles: no market data at %s, skipped\n", kSharedData.c_str());
    return 0;
  }
  // The CSI end-date service is not asked: a refusing local port answers.
  ::setenv("ORVANDEL_URL_CSI", "http://127.0.0.1:9/", 1);
  const std::string work = fs::current_path().string();
  const std::string folder = PriceFolder(work);
  const TPriceFolderListing listing = ListPriceFolder(folder);
  std::vector<std::string> symbols;
  for (const TPriceFolderFile& f : listing.Files) symbols.push_back(f.Symbol);
  std::printf(
      "%zu price files, %zu refused; best of %d runs each (collections: %d, in turns with CSI)\n",
      listing.Files.size(), listing.Refused.size(), kRepeats, kTurns);
  // The CSI path over the same rows, as bench_QuoteUpdate builds its folder.
  const std::string csi = work + "/csi_full/";
  if (!orvbench::EnsureCsiFolder(csi, kSharedData)) {
    std::printf("CSI: could not build the data folder\n");
    return 0;
  }
  const std::vector<std::string> csiSymbols = orvbench::CsiSymbols(csi);

  // The floor: every file read whole and split into its lines.
  long long lines = 0;
  const double floor = BestSeconds([&] {
    std::string text;
    lines = 0;
    for (const TPriceFolderFile& f : listing.Files) {
      std::FILE* file = std::fopen(f.Path.c_str(), "rb");
      if (!file) continue;
      text.resize(static_cast<size_t>(f.Size));
      text.resize(std::fread(text.data(), 1, text.size(), file));
      std::fclose(file);
      for (const char *p = text.data(), *end = p + text.size();
           (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))); ++p)
        ++lines;
    }
  });
  std::printf("%-40s %7.2f s %8.1f symbols/s  %lld lines\n", "read and split only (floor)", floor,
              symbols.size() / floor, lines);
  {
    THistoricalData history;
    TPriceFileParser parser(history);
    long long rows = 0;
    const double seconds = BestSeconds([&] {
      rows = 0;
      for (const TPriceFolderFile& f : listing.Files)
        if (parser.Read(f.Path, f.Symbol)) rows += history.History().Count();
    });
    std::printf("%-40s %7.2f s %8.1f symbols/s  x%.1f floor  %lld rows\n",
                "price files: parser only", seconds, symbols.size() / seconds, seconds / floor,
                rows);
  }
  {
    THistoricalData history;
    TCSIParser parser(&history, csi);
    long long rows = 0;
    const double seconds = BestSeconds([&] {
      rows = 0;
      for (const std::string& symbol : csiSymbols)
        if (parser.Initialize(symbol) == 0) rows += history.History().Count();
    });
    std::printf("%-40s %7.2f s %8.1f symbols/s  x%.1f floor  %lld rows\n", "CSI: parser only",
                seconds, csiSymbols.size() / seconds, seconds / floor, rows);
  }
  const std::string filesDb = work + "/bench_files.db3";
  const std::string csiDb = work + "/bench_files_csi.db3";
  for (int threads : {1, 2}) {
    const TTurns turns = BestOfTurns(
        [&] {
          NewFilesDatabase(filesDb, prFiles, folder, symbols);
          return orvbench::RunCollection<TFilesQuoteUpdate>(filesDb, threads, folder);
        },
        [&] {
          NewFilesDatabase(csiDb, prCSI, csi, csiSymbols);
          return orvbench::RunCollection<TCSIQuoteUpdate>(csiDb, threads, csi);
        });
    const char* plural = threads > 1 ? "s" : "";
    char name[64];
    std::snprintf(name, sizeof name, "price files, %d thread%s", threads, plural);
    PrintRun(name, turns.Files, floor);
    std::snprintf(name, sizeof name, "CSI collection, %d thread%s", threads, plural);
    PrintRun(name, turns.Csi, floor);
    std::printf("%-40s best x%.2f, median of turns x%.2f (goal: at most x1.00)\n",
                "  price files / CSI", turns.Files.Seconds / turns.Csi.Seconds, turns.MedianRatio);
  }
  // The files database holds the last 2-thread collection.
  PrintRun("price files again, no file changed",
           Best([&] { return orvbench::RunCollection<TFilesQuoteUpdate>(filesDb, 2, folder); }),
           floor);
  // One file replaced by a copy: a new modification time each time.
  const std::string one = folder + "/aapl.us.txt";
  const fs::path target = fs::read_symlink(one);
  PrintRun("price files again, one file changed", Best([&] {
             fs::remove(one);
             fs::copy_file(target, one);
             return orvbench::RunCollection<TFilesQuoteUpdate>(filesDb, 2, folder);
           }),
           floor);
  return 0;
}
