// QuotesSave of a whole collection (2,000 symbols x 2,900 weeks = 5.8 M rows)
// into a fresh database file, beside the floor: a bare sqlite3_bind /
// sqlite3_step loop on the same statement with the same transaction per symbol.
// Then the batch QuotesSave a folder collection's writer uses: 20 symbols to a
// transaction.
//
// Usage: bench_QuotesSave [symbols] [weeks]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store/KovoTables.h"
#include "store/PMDatabase.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The column order fixes the parameter numbers that Floor binds: idWeek is 1, Symbol is 2,
// WeekStatus is 3, and the rest follow up to MAR at 14.
const char* kInsert =
    "INSERT INTO Quotes (idWeek,Symbol,WeekStatus,ADTL,USPM,ASPM,CSplitM,CDivM,USPF,ASPF,CSplitF,"
    "CDivF,Risk,MAR) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

// Produces names like S100007 for i = 7.
std::string SymbolName(int i) { return "S" + std::to_string(100000 + i); }

// Fills one list that every symbol saves; seed 42 makes it identical across runs. The offset 3000
// - AWeeks numbers the weeks so the last one is always 2999; 2900 weeks start at 100.
void FillWeeks(TShareDataList& AList, int AWeeks) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> u(0.5, 1.5);
  AList.Clear();
  AList.SetCapacity(AWeeks);
  AList.SetOffset(3000 - AWeeks);
  double price = 20;
  for (int i = 0; i < AWeeks; ++i) {
    TShareWeekData w;
    // u lies in [0.5, 1.5), so the weekly factor lies between about 0.9933 and 1.02.
    price *= 0.98 + 0.04 * u(rng) / 1.5;
    w.WeekStatus = 0;
    w.ADTL = 12.345678 * u(rng);
    w.ShareValue[FTDoW] = {price, price / 20, 1, 0.25 * i / 13};
    w.ShareValue[LTDoW] = {price * u(rng), price / 19, 2, 0.25 * i / 13};
    w.Risk = -33.3 * u(rng);
    w.MAR = 0.75 * u(rng);
    AList.Add(w);
  }
}

// Creates the file with its tables. The file is not removed here; main deletes each file after
// using it.
fs::path NewFile(const fs::path& ADir, const char* AName) {
  fs::path p = ADir / AName;
  if (TKovoTables::Execute(p.string(), false) != TKovoTableError::deInitialized) {
    std::fprintf(stderr, "cannot create %s\n", p.c_str());
    std::exit(1);
  }
  return p;
}

// Accepts SQLITE_OK and SQLITE_DONE, because a finished insert step returns DONE. Any other code
// prints the connection's error and exits.
void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The bare reference loop: for each symbol it begins a transaction, prepares the insert, steps
// once per week and commits. This matches one transaction per symbol.
double Floor(const fs::path& APath, const TShareDataList& AWeeks, int ASymbols) {
  sqlite3* db = nullptr;
  Check(sqlite3_open16(std::u16string(APath.u16string()).c_str(), &db), db);
  const auto t0 = Clock::now();
  for (int s = 0; s < ASymbols; ++s) {
    Check(sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr), db);
    const std::string sym = SymbolName(s);
    // The symbol is bound once per symbol. SQLITE_TRANSIENT makes SQLite copy the text, and
    // sqlite3_reset does not clear bindings, so parameter 2 keeps this value for every row.
    sqlite3_bind_text64(st, 2, sym.data(), sym.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    int week = AWeeks.Offset();
    for (const TShareWeekData& w : AWeeks) {
      const TShareDayData& m = w.ShareValue[FTDoW];
      const TShareDayData& f = w.ShareValue[LTDoW];
      sqlite3_bind_int(st, 1, week++);
      sqlite3_bind_int(st, 3, w.WeekStatus);
      sqlite3_bind_double(st, 4, w.ADTL);
      sqlite3_bind_double(st, 5, m.USP);
      sqlite3_bind_double(st, 6, m.ASP);
      sqlite3_bind_double(st, 7, m.CSplit);
      sqlite3_bind_double(st, 8, m.CDiv);
      sqlite3_bind_double(st, 9, f.USP);
      sqlite3_bind_double(st, 10, f.ASP);
      sqlite3_bind_double(st, 11, f.CSplit);
      sqlite3_bind_double(st, 12, f.CDiv);
      sqlite3_bind_double(st, 13, w.Risk);
      sqlite3_bind_double(st, 14, w.MAR);
      Check(sqlite3_step(st), db);
      // Resetting lets the same statement be stepped again with the next week's bindings.
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  sqlite3_close(db);
  return secs;
}

// Times one QuotesSave per symbol, each under the database mutex, on a freshly created file.
double Store(const fs::path& APath, const TShareDataList& AWeeks, int ASymbols) {
  TPMDatabase db(APath.string());
  const auto t0 = Clock::now();
  for (int s = 0; s < ASymbols; ++s) {
    TPMDatabase::TLock lock(db.Mutex());
    db.QuotesSave(SymbolName(s), &AWeeks);
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Groups symbols 20 to a transaction. The last group takes whatever is left, so 2,010 symbols make
// 100 groups of 20 and one of 10.
double StoreBatches(const fs::path& APath, const TShareDataList& AWeeks, int ASymbols) {
  constexpr int kPerTransaction = 20;
  TPMDatabase db(APath.string());
  const auto t0 = Clock::now();
  std::vector<TPMDatabase::TSymbolWeeks> batch;
  std::vector<std::string> names;
  for (int s = 0; s < ASymbols; s += kPerTransaction) {
    batch.clear();
    names.clear();
    // All names for the group are built before the batch is filled, so names does not grow while
    // batch entries are made from its strings.
    for (int k = s; k < std::min(ASymbols, s + kPerTransaction); ++k)
      names.push_back(SymbolName(k));
    for (const std::string& name : names) batch.push_back({name, &AWeeks});
    db.QuotesSave(batch);
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int symbols = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int weeks = argc > 2 ? std::atoi(argv[2]) : 2900;
  const double rows = static_cast<double>(symbols) * weeks;
  // The process id in the folder name keeps concurrent runs apart; the whole folder is removed at
  // the end.
  const fs::path dir =
      fs::temp_directory_path() / ("orvandel-bench-quotes-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  TShareDataList list;
  FillWeeks(list, weeks);

  std::printf("QuotesSave: %d symbols x %d weeks = %.0f rows, one transaction per symbol\n",
              symbols, weeks, rows);
  // Each side writes a fresh file; run twice in alternation and keep the best.
  double floorBest = 1e300, storeBest = 1e300, batchBest = 1e300;
  std::uintmax_t size = 0;
  // Each round creates, times and deletes the floor, store and batch files in that order. size is
  // taken from the store file just before it is deleted.
  for (int round = 0; round < 2; ++round) {
    const fs::path f = NewFile(dir, "floor.db3");
    floorBest = std::min(floorBest, Floor(f, list, symbols));
    fs::remove(f);
    const fs::path s = NewFile(dir, "store.db3");
    storeBest = std::min(storeBest, Store(s, list, symbols));
    size = fs::file_size(s);
    fs::remove(s);
    const fs::path b = NewFile(dir, "batch.db3");
    batchBest = std::min(batchBest, StoreBatches(b, list, symbols));
    fs::remove(b);
  }
  std::printf("floor (bare bind/step):  %8.2f s  %12.0f rows/s\n", floorBest, rows / floorBest);
  std::printf("TPMDatabase::QuotesSave: %8.2f s  %12.0f rows/s\n", storeBest, rows / storeBest);
  std::printf("ratio store/floor: %.3f (goal <= 1.3)\n", storeBest / floorBest);
  std::printf("QuotesSave, 20 symbols to a transaction: %8.2f s  %12.0f rows/s\n", batchBest,
              rows / batchBest);
  // Bytes per row is the store file size over the row count, so 580 MB for 5.8 M rows shows as 100
  // bytes.
  std::printf("file size: %.1f MB (%.1f bytes per row)\n", size / 1e6, size / rows);
  fs::remove_all(dir);
  return 0;
}
