// The index series: the whole SP500 table rebuilt from the built-in daily
// history (15,114 days, 3,133 weeks) into a fresh database file, and the
// TSnP500 load that follows every rebuild, plus the calendar built from the
// built-in history alone. Best of several runs.
//
// Usage: bench_SnP500 [runs]
#include "marketdata/SnP500.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "marketdata/DateSP500DJIA.h"
#include "marketdata/SnP500Update.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Best(int ARuns, const std::function<void()>& AFn) {
  double best = 1e30;
  for (int i = 0; i < ARuns; ++i) {
    const auto t0 = Clock::now();
    AFn();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const fs::path dir =
      fs::temp_directory_path() / ("orvandel-bench-snp500-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "snp500.db3";
  if (TKovoTables::Execute(file.string(), false) != TKovoTableError::deInitialized) {
    std::fprintf(stderr, "cannot create %s\n", file.c_str());
    return 1;
  }
  int rc = 0;
  {
    TPMDatabase db(file.string());
    TSnP500 snp;
    // No provider: the rebuild takes the built-in history alone, without network.
    db.ProviderSave(prNone);

    TSnP500Update update(db, snp);
    const double parse = Best(runs, [&] { update.LoadFromResource(); });
    const double weeks = Best(runs, [&] { update.GenerateSP500Weekdata(); });
    const double save = Best(runs, [&] { db.SP500Save(update.WeekData()); });
    const double rebuild = Best(runs, [&] { update.Update(true); });
    bool loaded = true;
    const double load = Best(runs, [&] { loaded = snp.Load(db) && loaded; });
    const double builtIn = Best(runs, [&] { snp.LoadBuiltIn(); });

    std::printf("SP500 table from the built-in history: %d days, %d weeks, best of %d runs\n",
                update.Prices().Count(), update.WeekData().Count, runs);
    std::printf("  read built-in history:     %8.2f ms\n", parse * 1e3);
    std::printf("  build weeks:               %8.2f ms\n", weeks * 1e3);
    std::printf("  SP500Save (1 transaction): %8.2f ms\n", save * 1e3);
    std::printf("rebuild whole table (Update, forced, incl. reload): %8.2f ms\n", rebuild * 1e3);
    std::printf("TSnP500 load from the table: %8.2f ms\n", load * 1e3);
    std::printf("TSnP500 from the built-in history alone: %8.2f ms\n", builtIn * 1e3);
    std::printf("last trading date: %s\n", snp.LastTradingDate().AsDateString().c_str());
    if (!loaded || update.WeekData().Count != 3133) rc = 1;
  }
  fs::remove_all(dir);
  return rc;
}
