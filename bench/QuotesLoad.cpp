// TQuotesManager::Load beside the floor: a bare sqlite3_step loop over the
// same SELECT on the same connection that only reads the columns.
//
// Two databases, built once into the build tree (next to this program) and
// reused: the real universe of ../shared/data/stocks/ condensed to weeks and
// written through the store (skipped when the data is absent), and a
// synthetic one of 4,000 symbols x 2,000 weeks.
//
// Usage: bench_QuotesLoad [symbols] [weeks]   (the synthetic size)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/RealUniverse.h"
#include "engine/Quotes.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point AStart) {
  return std::chrono::duration<double>(Clock::now() - AStart).count();
}

// ---------------------------------------------------------------- building

void NewFile(const fs::path& APath) {
  // A file that cannot be created ends the program with status 1, because no measurement can run
  // without it.
  if (!orvbench::NewDatabase(APath)) {
    std::fprintf(stderr, "cannot create %s\n", APath.c_str());
    std::exit(1);
  }
}

// Builds a reproducible synthetic database; the fixed seed 7 makes the same sizes give the same
// contents. Each symbol's price starts uniform in [5, 100) and is multiplied by a lognormal step
// every week. About 2% of weeks are flagged wfNoFirstDay, and about 5% add 1% of the price to the
// running dividend. The split stays 1, so the adjusted price equals the unadjusted one.
void BuildSynthetic(const fs::path& APath, int ASymbols, int AWeeks) {
  NewFile(APath);
  TPMDatabase db(APath.string());
  db.ExecSQL("PRAGMA synchronous=OFF;");
  std::mt19937_64 rng(7);
  std::lognormal_distribution<double> step(0.0005, 0.035);
  std::uniform_real_distribution<double> u(0, 1);
  TCompanyHistoryList histories;
  TShareDataList weeks;
  for (int s = 0; s < ASymbols; ++s) {
    weeks.Clear();
    // Capacity is set to at least AWeeks and never shrinks, so after the first symbol no
    // reallocation happens.
    weeks.SetCapacity(std::max(weeks.Capacity(), AWeeks));
    double price = 5 + 95 * u(rng), split = 1, div = 0;
    for (int i = 0; i < AWeeks; ++i) {
      TShareWeekData w;
      w.WeekStatus = u(rng) < 0.02 ? wfNoFirstDay : 0;
      w.ShareValue[FTDoW] = {price, price / split, split, div};
      price *= step(rng);
      if (u(rng) < 0.05) div += 0.01 * price;
      w.ShareValue[LTDoW] = {price, price / split, split, div};
      w.ADTL = 50 * u(rng);
      w.Risk = -30 * u(rng);
      w.MAR = u(rng);
      weeks.Add(w);
    }
    // QuotesSave is called with the database mutex held for the duration of each call.
    TPMDatabase::TLock lock(db.Mutex());
    db.QuotesSave("S" + std::to_string(100000 + s), &weeks);
    TCompanyHistory h;
    // The history entry uses the same name as the saved quotes, so s = 42 gives S100042 in both
    // places.
    h.Symbol = "S" + std::to_string(100000 + s);
    h.Status = ysOK;
    h.DateStart = TTradeDate::Date(0, 5);
    h.DateEnd = TTradeDate::Date(static_cast<std::uint16_t>(AWeeks - 1), 5);
    histories.Add(h);
  }
  orvbench::FinishDatabase(db, histories, AWeeks);
}

// ---------------------------------------------------------------- measuring

// Reads every column of every row of the load's statement, nothing more.
double Floor(TPMDatabase& ADb, std::int64_t& ARows) {
  const auto t0 = Clock::now();
  auto st = ADb.Prepare(
      "SELECT idWeek,Symbol,WeekStatus,ADTL,USPM,ASPM,CSplitM,CDivM,USPF,ASPF,CSplitF,CDivF,Risk,"
      "MAR FROM Quotes;");
  sqlite3_stmt* h = st->Handle();
  double sum = 0;
  std::int64_t rows = 0, bytes = 0;
  while (sqlite3_step(h) == SQLITE_ROW) {
    rows += sqlite3_column_int64(h, 0);
    // The Symbol column is fetched as UTF-16, and its byte length is read only when the text
    // pointer is non-null.
    if (sqlite3_column_text16(h, 1)) bytes += sqlite3_column_bytes16(h, 1);
    rows += sqlite3_column_int(h, 2);
    for (int c = 3; c < 14; ++c) sum += sqlite3_column_double(h, c);
    ++ARows;
  }
  const double secs = Seconds(t0);
  // This condition is practically never true, but it depends on every value read, so the compiler
  // cannot drop the column reads.
  if (sum == 0.123 && rows == bytes) std::printf(" ");  // keeps the reads alive
  return secs;
}

// Alternates floor passes and loads for ARounds rounds and keeps the best time of each. The counts
// and memory figures come from the last round.
void Measure(const char* AName, const fs::path& APath, int ARounds) {
  TPMDatabase db(APath.string());
  // One untimed pass brings the file into the page cache for both sides.
  std::int64_t rows = 0;
  Floor(db, rows);
  double floorBest = 1e300, loadBest = 1e300;
  std::int64_t records = 0, slots = 0, bytes = 0;
  int weeks = 0, stocks = 0, progress = 0;
  for (int round = 0; round < ARounds; ++round) {
    rows = 0;
    floorBest = std::min(floorBest, Floor(db, rows));
    // A new manager is created each round, so every Load starts from an empty state.
    auto quotes = std::make_unique<TQuotesManager>(&db);
    progress = 0;
    const auto t0 = Clock::now();
    // The progress callback only counts its calls; a failed load prints LoadError and exits with
    // status 1.
    if (!quotes->Load({}, [&] { ++progress; })) {
      std::fprintf(stderr, "%s: %s\n", AName, quotes->LoadError().c_str());
      std::exit(1);
    }
    loadBest = std::min(loadBest, Seconds(t0));
    records = quotes->RecordsLoaded();
    slots = quotes->Quotes().RecordCount();
    bytes = quotes->Quotes().MemoryBytes();
    weeks = quotes->Quotes().WeekCount();
    stocks = quotes->HistoryList()->Count();
    quotes.reset();  // frees the rows before the next floor pass
  }
  std::printf(
      "%s: %d stocks, %d weeks, %lld Quotes rows (%lld record slots), file %.1f MB, "
      "best of %d alternating rounds\n",
      AName, stocks, weeks, static_cast<long long>(records), static_cast<long long>(slots),
      fs::file_size(APath) / 1e6, ARounds);
  std::printf("  floor (bare sqlite3_step, columns read): %7.3f s  %11.0f rows/s\n", floorBest,
              rows / floorBest);
  std::printf("  TQuotesManager::Load:                    %7.3f s  %11.0f records/s\n", loadBest,
              records / loadBest);
  // For example, a 1.2 s load against a 1.0 s floor gives a ratio of 1.2, which is within the
  // stated goal.
  std::printf("  ratio load/floor: %.3f (goal <= 1.4)\n", loadBest / floorBest);
  // The row allocation alone: what the load does before its first row.
  double allocBest = 1e300;
  {
    // The row lengths per week come from SymbolsPerWeek, and the allocation is timed on its own,
    // best of 2, without any reading.
    TSymbolsPerWeekList perWeek;
    db.SymbolsPerWeekLoad(perWeek);
    std::vector<int> lengths;
    for (const TFSymbolsPerWeek& e : perWeek) lengths.push_back(e.NrOfSymbols);
    for (int round = 0; round < 2; ++round) {
      TQuotes q;
      const auto t0 = Clock::now();
      q.Allocate(lengths);
      allocBest = std::min(allocBest, Seconds(t0));
    }
  }
  std::printf("  of which allocating and clearing the rows: %.3f s\n", allocBest);
  // Dividing by max(records, 1) avoids a division by zero when nothing was loaded.
  std::printf(
      "  memory: %.1f MB, %.1f bytes per loaded record (%d bytes per slot), %d progress calls\n",
      bytes / 1e6, static_cast<double>(bytes) / std::max<std::int64_t>(records, 1),
      static_cast<int>(sizeof(TShareWeekData)), progress);
}

// A database built earlier is reused when it holds quotes.
bool Usable(const fs::path& APath) {
  if (!fs::exists(APath)) return false;
  try {
    TPMDatabase db(APath.string());
    return db.TableSize(TDBTables::dtQuotes) > 0 && db.TableSize(TDBTables::dtSymbolsPerWeek) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // std::atoi returns 0 for text that is not a number, so a bad argument gives a size of 0.
  const int symbols = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int weeks = argc > 2 ? std::atoi(argv[2]) : 2000;
  // The databases are placed next to the executable, which is found through /proc/self/exe on
  // Linux.
  const fs::path dir = fs::canonical("/proc/self/exe").parent_path();

  const fs::path data = fs::path(ORVANDEL_SHARED_DATA) / "stocks";
  const fs::path real = dir / "quotes-load-real.db3";
  if (!fs::is_directory(data)) {
    std::printf("real universe: skipped (%s not found)\n", data.c_str());
  } else {
    if (!Usable(real)) {
      const auto t0 = Clock::now();
      std::fprintf(stderr, "building %s ...\n", real.c_str());
      orvbench::BuildRealUniverse(real, data);
      std::fprintf(stderr, "built in %.1f s\n", Seconds(t0));
    }
    Measure("real universe", real, 5);
  }

  // The size is part of the file name, so the defaults give quotes-load-4000x2000.db3 and
  // different sizes never share a file.
  const fs::path synthetic =
      dir / ("quotes-load-" + std::to_string(symbols) + "x" + std::to_string(weeks) + ".db3");
  if (!Usable(synthetic)) {
    const auto t0 = Clock::now();
    std::fprintf(stderr, "building %s ...\n", synthetic.c_str());
    BuildSynthetic(synthetic, symbols, weeks);
    std::fprintf(stderr, "built in %.1f s\n", Seconds(t0));
  }
  Measure("synthetic", synthetic, 3);
  return 0;
}
