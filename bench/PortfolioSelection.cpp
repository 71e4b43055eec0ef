// The weekly selection of a trend-following plan (all five rules, long and
// short correlation times, 12 picks held 4 weeks) over every week of a
// database, beside the floor: one bare read of every (week, stock) Friday
// record of the same weeks.
//
// The databases are those bench_QuotesLoad builds next to itself (the real
// universe of ../shared/data/stocks/ and 4,000 x 2,000 synthetic weeks); it
// is run first when they are missing. The calendar is the built-in index
// history.
//
// Usage: bench_PortfolioSelection [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point AStart) {
  return std::chrono::duration<double>(Clock::now() - AStart).count();
}

// Dated on day 5 of ALastWeek; the back test runs from day 1 of AFirstWeek to day 5 of ALastWeek.
// All five rules are switched on, with 12 picks held 4 weeks.
TFGameplans TrendFollowing(int AFirstWeek, int ALastWeek) {
  TFGameplans p = TFGameplans::Defaults(TTradeDate::Date(static_cast<std::uint16_t>(ALastWeek), 5));
  p.Rules.ADTL = TKovoSelectValues::Create(true, 2.5f, 100000, 0, DESC, 500);
  p.Rules.USP = TKovoSelectValues::Create(true, 5, 1000, 0, soNONE, 1);
  p.Rules.ASP = TKovoSelectValues::Create(true, 0.5f, 1000, 0, soNONE, 1);
  p.Rules.MAR = TKovoSelectValues::Create(true, 0, 10, 0, soNONE, 1);
  p.Rules.TREND = TKovoSelectValues::Create(true, -50, 100, 0, soNONE, 1);
  p.Rules.WeeksInTrend = 13;
  p.Rules.SurvivalTurns.IsSelected = true;
  p.Rules.SurvivalTurns.Fallers = false;
  p.Rules.SurvivalTurns.LongSelected = true;
  p.Rules.SurvivalTurns.Long = 26;
  p.Rules.SurvivalTurns.Short = 4;
  p.Risks.PFSize = 12;
  p.Risks.HoldingPeriodWeeks = 4;
  p.Backtest.Start_Date = TTradeDate::Date(static_cast<std::uint16_t>(AFirstWeek), 1);
  p.Backtest.End_Date = TTradeDate::Date(static_cast<std::uint16_t>(ALastWeek), 5);
  return p;
}

// Reads every Friday record of weeks AFirst .. ALast once.
double Floor(const TQuotesManager& AQuotes, int AFirst, int ALast, std::int64_t& ARecords) {
  // Sums the ASP of every valid LTDoW record so the reads have a use. ARecords counts all records
  // visited, valid or not.
  const auto t0 = Clock::now();
  double sum = 0;
  ARecords = 0;
  for (int w = AFirst; w <= ALast; ++w) {
    const int n = AQuotes.NumberOfStocks(w);
    for (int id = 0; id < n; ++id) {
      const TShareWeekData* r = AQuotes.Quotes().At(w, id);
      if (r->IsValid(LTDoW)) sum += r->ShareValue[LTDoW].ASP;
    }
    ARecords += n;
  }
  const double secs = Seconds(t0);
  if (sum == 0.123) std::printf(" ");  // keeps the reads alive
  return secs;
}

// Loads the database, exiting with 1 on failure. The range ends at the earlier of the last loaded
// week and the index's last Friday, so the calendar covers every measured week. The watch list
// holds the stocks present in the last loaded week.
void Measure(const char* AName, const fs::path& APath, const TSnP500& AIndex, int ARounds) {
  TPMDatabase db(APath.string());
  TQuotesManager quotes(&db);
  if (!quotes.Load()) {
    std::fprintf(stderr, "%s: %s\n", AName, quotes.LoadError().c_str());
    std::exit(1);
  }
  const int lastLoaded = quotes.Quotes().WeekCount() - 1;
  const int lastWeek = std::min<int>(lastLoaded, AIndex.LastFriday().Week());
  const int firstWeek = 1;
  TWatchList all;
  for (int id = 0; id < quotes.NumberOfStocks(lastLoaded); ++id) all.Add(static_cast<TMemID>(id));
  const TFGameplans plan = TrendFollowing(firstWeek, lastWeek);

  TPortfolioHandler handler(quotes, AIndex);
  double selectBest = 1e300, floorBest = 1e300;
  std::int64_t records = 0;
  // Each round times the floor and then the selection; the minimum of each is kept, and any
  // selection error exits with 1.
  for (int round = 0; round < ARounds; ++round) {
    floorBest = std::min(floorBest, Floor(quotes, firstWeek, lastWeek, records));
    const auto t0 = Clock::now();
    const std::string error = handler.InitializePortfolios(plan, &all);
    selectBest = std::min(selectBest, Seconds(t0));
    if (!error.empty()) {
      std::fprintf(stderr, "%s: %s\n", AName, error.c_str());
      std::exit(1);
    }
  }
  // Candidates: the stocks old enough for every rule, week by week.
  std::int64_t candidates = 0, picks = 0, linked = 0;
  // Stocks first seen later than w - age cannot pass every rule. With age 26 at week 30, 120
  // stocks at week 4 and 500 in the list, the week adds 120 candidates.
  const int age = handler.MinimumAge();
  for (int w = firstWeek; w <= lastWeek; ++w) {
    candidates += std::min(all.Count(), quotes.NumberOfStocks(w - age));
    if (const TPortfolio* p = handler.Portfolios().Week(w)) {
      picks += p->Count();
      // An item counts as linked when NextRank is zero or more.
      for (const TPortfolioItem& item : *p) linked += item.NextRank >= 0;
    }
  }
  const int weeks = lastWeek - firstWeek + 1;
  std::printf(
      "%s: %d stocks, weeks %d .. %d (%d), %lld candidate-weeks, %lld picks (%lld linked), "
      "best of %d rounds\n",
      AName, all.Count(), firstWeek, lastWeek, weeks, static_cast<long long>(candidates),
      static_cast<long long>(picks), static_cast<long long>(linked), ARounds);
  std::printf(
      "  floor (every Friday record read once): %8.4f s  %12.0f weeks/s  %12.0f records/s\n",
      floorBest, weeks / floorBest, records / floorBest);
  std::printf(
      "  selection and linking:                 %8.4f s  %12.0f weeks/s  %12.0f "
      "candidate-weeks/s\n",
      selectBest, weeks / selectBest, candidates / selectBest);
  // Both best times come from the same rounds, so the ratio compares selection with floor under
  // similar machine load.
  std::printf("  ratio selection/floor: %.2f (goal <= 4)\n", selectBest / floorBest);
}

// True only for a regular file of non-zero size; filesystem errors go to ec and give false.
bool Exists(const fs::path& APath) {
  std::error_code ec;
  return fs::is_regular_file(APath, ec) && fs::file_size(APath, ec) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults to 3 rounds; a non-numeric or non-positive argument becomes 1.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  // The folder of the running program, read through Linux's /proc; the databases and the builder
  // are expected there.
  const fs::path dir = fs::canonical("/proc/self/exe").parent_path();
  const fs::path real = dir / "quotes-load-real.db3";
  const fs::path synthetic = dir / "quotes-load-4000x2000.db3";
  const fs::path builder = dir / "bench_QuotesLoad";
  // The builder runs only when a database is missing and the builder exists. Its output goes to
  // stderr, and the quotes keep a path with blanks whole for the shell.
  if ((!Exists(real) || !Exists(synthetic)) && fs::exists(builder)) {
    std::fprintf(stderr, "building the quote databases with %s ...\n", builder.c_str());
    const std::string cmd = "'" + builder.string() + "' >&2";
    // A failed build is only reported; the Exists checks below then decide which measurements run.
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "bench_QuotesLoad failed\n");
  }
  TSnP500 index;
  if (!index.LoadBuiltIn()) {
    std::fprintf(stderr, "the built-in index history is missing\n");
    return 1;
  }
  // Each database is measured or skipped on its own; a skip is reported on stdout and does not
  // change the exit status.
  if (Exists(real))
    Measure("real universe", real, index, rounds);
  else
    std::printf("real universe: skipped (%s not built; ../shared/data absent?)\n", real.c_str());
  if (Exists(synthetic))
    Measure("synthetic", synthetic, index, rounds);
  else
    std::printf("synthetic: skipped (%s not built)\n", synthetic.c_str());
  return 0;
}
