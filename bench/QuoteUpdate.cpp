// The historical collection: the full CSI collection of the stocks/ universe
// (337 symbols, 1.73 M daily rows) with 1 and 2 reading threads beside the
// floor (only reading and splitting the same files), and the Yahoo run over
// a loopback server serving the 489 yahoo/ documents with 1, 10 and 50
// connections. The CSI folder is built into the build tree on first use.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Collection.h"
#include "core/MainLoop.h"
#include "engine/CSIQuoteUpdate.h"
#include "engine/Quotes.h"
#include "engine/YahooQuoteUpdate.h"
#include "marketdata/CSIParser.h"
#include "marketdata/SnP500.h"
#include "marketdata/SnP500Update.h"
#include "marketdata/SymbolQuotes.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/LoopbackServer.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

const std::string kShared = ORVANDEL_SHARED_DATA;

// Returns the seconds elapsed since AStart on the steady clock as a double, so runs shorter than a
// second keep their fraction.
double Since(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

// Creates a fresh database file at APath for one provider and symbol list and returns that path.
// It returns an empty string when the table setup does not report deInitialized, and callers pass
// the result straight on without checking it.
std::string NewDatabase(const std::string& APath, TProvider AProvider,
                        const std::vector<std::string>& ASymbols, const std::string& ACsiDir) {
  // Removing the file first means every call starts from an empty database, so rows from an
  // earlier run never carry over.
  fs::remove(APath);
  if (TKovoTables::Execute(APath, false) != TKovoTableError::deInitialized) return {};
  TPMDatabase db(APath);
  db.ProviderSave(AProvider);
  db.AfterRestore();
  TSymbolSortList list;
  for (const auto& s : ASymbols) list.Add(s);
  db.CompaniesAdd(list);
  // A CSI database takes its S&P 500 weeks from the CSI folder itself. Any other provider loads
  // the built-in S&P 500 data and saves its week data directly.
  if (AProvider == prCSI) {
    TSnP500Update update(db, TSnP500::Global());
    update.SetDatapath(ACsiDir);
    update.Update(true);
  } else {
    TSnP500::Global().LoadBuiltIn();
    db.SP500Save(TSnP500::Global().WeekData());
  }
  return APath;
}

// Prints one result line. Symbols per second is Symbols divided by Seconds, so 337 symbols in 10 s
// show as 33.7, and Bytes is divided by 1e6 to show MB.
void Print(const char* ACase, const orvbench::TCollectionFigures& AResult) {
  std::printf("%-34s %7.2f s %8.1f symbols/s  stored %d/%d  quotes %lld  db %.1f MB\n", ACase,
              AResult.Seconds, AResult.Symbols / AResult.Seconds, AResult.Stored, AResult.Symbols,
              AResult.Quotes, AResult.Bytes / 1e6);
}

// Runs three CSI measurements in order of growing work: reading only, then reading plus the weekly
// calculation, then full collections with 1 and 2 threads.
void BenchCsi(const std::string& AWork) {
  const std::string dir = AWork + "/csi_full/";
  // The folder is built from kShared when needed; if that fails, the whole CSI part is skipped and
  // the Yahoo part still runs.
  if (!orvbench::EnsureCsiFolder(dir, kShared)) {
    std::printf("CSI: could not build the data folder\n");
    return;
  }
  const auto symbols = orvbench::CsiSymbols(dir);

  // The floor: every file read and split into its rows, nothing else.
  {
    THistoricalData history;
    TCSIParser parser(&history, dir);
    long long rows = 0;
    const auto start = std::chrono::steady_clock::now();
    // A symbol counts only when Initialize returns 0; its rows are then counted from the history
    // the parser filled.
    for (const auto& s : symbols)
      if (parser.Initialize(s) == 0) rows += history.History().Count();
    const double seconds = Since(start);
    std::printf("%-34s %7.2f s %8.1f symbols/s  %lld rows\n", "CSI read and split only (floor)",
                seconds, symbols.size() / seconds, rows);
  }
  // Reading plus the weekly calculation, without storing: what the database
  // writes add is the rest of a collection's time.
  {
    // This database is used only for its settings, which the weekly calculation needs; nothing in
    // this block writes to it.
    TPMDatabase db(NewDatabase(AWork + "/bench_csi.db3", prCSI, symbols, dir));
    THistoricalData history;
    TCSIParser parser(&history, dir);
    TSymbolQuotes weeks(db.Settings(), TSnP500::Global());
    std::unique_ptr<TShareDataList> list;
    long long records = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& s : symbols)
      if (parser.Initialize(s) == 0 && weeks.Calculate(list, history)) records += list->Count();
    const double seconds = Since(start);
    std::printf("%-34s %7.2f s %8.1f symbols/s  %lld weeks\n", "CSI read, split and weeks only",
                seconds, symbols.size() / seconds, records);
  }
  for (int threads : {1, 2}) {
    // The file is rebuilt for each thread count, so the first collection always starts empty. The
    // second collection reuses the same file and so measures a run over data already stored.
    const std::string db = NewDatabase(AWork + "/bench_csi.db3", prCSI, symbols, dir);
    char name[64];
    std::snprintf(name, sizeof name, "CSI collection, %d thread%s", threads,
                  threads > 1 ? "s" : "");
    Print(name, orvbench::RunCollection<TCSIQuoteUpdate>(db, threads, dir));
    std::snprintf(name, sizeof name, "CSI repeat over it, %d thread%s", threads,
                  threads > 1 ? "s" : "");
    Print(name, orvbench::RunCollection<TCSIQuoteUpdate>(db, threads, dir));
  }
}

// Serves the yahoo/ documents from a loopback HTTP server and times Yahoo collections over it with
// 1, 10 and 50 connections.
void BenchYahoo(const std::string& AWork) {
  const std::string dir = kShared + "/yahoo/";
  std::map<std::string, std::string> docs;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // Only files named with the suffix _data.csv are loaded, and the text before the suffix
    // becomes the key, so "ABC_data.csv" is stored under "ABC".
    const auto cut = name.find("_data.csv");
    if (cut == std::string::npos) continue;
    std::FILE* f = std::fopen(e.path().c_str(), "rb");
    if (!f) continue;
    std::string text;
    char buf[65536];
    // Reads the file in 64 KiB chunks until fread returns 0, so files of any size are read whole.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    docs[name.substr(0, cut)] = std::move(text);
  }
  std::vector<std::string> symbols;
  // The symbols come out sorted, because std::map iterates in key order.
  for (const auto& [s, text] : docs) symbols.push_back(s);

  orvtest::TLoopbackServer server;
  // The regex captures the path segment after download/ as the symbol. Unknown symbols get a 404.
  // The "history" event returns the stored CSV, and any other event gets a header line with no
  // rows, so dividend and split requests find nothing.
  server.Server().Get(
      R"(/v7/finance/download/([^/?]+))", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string event = req.get_param_value("events");
        const auto it = docs.find(req.matches[1]);
        if (it == docs.end()) {
          res.status = 404;
        } else if (event == "history") {
          res.set_content(it->second, "text/csv");
        } else {
          res.set_content(event == "div" ? "Date,Dividends\n" : "Date,Stock Splits\n", "text/csv");
        }
      });
  // 64 server threads is more than the largest connection count used below, which is 50.
  server.SetThreads(64);
  server.Start();
  ::setenv("ORVANDEL_URL_YAHOO", server.Url("").c_str(), 1);
  for (int connections : {1, 10, 50}) {
    const std::string db = NewDatabase(AWork + "/bench_yahoo.db3", prYahoo, symbols, {});
    char name[64];
    std::snprintf(name, sizeof name, "Yahoo loopback, %d connection%s", connections,
                  connections > 1 ? "s" : "");
    // The connection count goes in the same argument that carries the thread count for CSI, and
    // the CSI folder argument is left empty.
    Print(name, orvbench::RunCollection<TYahooQuoteUpdate>(db, connections, {}));
  }
}

}  // namespace

int main() {
  // When either data folder is missing, the program prints a note and exits with status 0 instead
  // of failing.
  if (!fs::is_directory(kShared + "/stocks") || !fs::is_directory(kShared + "/yahoo")) {
    std::printf("QuoteUpdate: no market data at %s, skipped\n", kShared.c_str());
    return 0;
  }
  // The databases and the built CSI folder are placed under the current working directory.
  const std::string work = fs::current_path().string();
  BenchCsi(work);
  // Setting ORVANDEL_BENCH_CSI_ONLY to any value skips the Yahoo run.
  if (!std::getenv("ORVANDEL_BENCH_CSI_ONLY")) BenchYahoo(work);
  return 0;
}
