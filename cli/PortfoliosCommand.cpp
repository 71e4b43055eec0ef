// portfolios DB --plan FILE: the weekly picks of a plan file on the loaded
// quotes, as CSV, one row per pick in stored (rank) order.
#include <iostream>
#include <stdexcept>

#include "analysis/CustomPerformance.h"
#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "cli/PlanRun.h"
#include "engine/PlanJson.h"
#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

constexpr const char* kUsage = "portfolios DB --plan FILE";

void WriteWeeks(const TPortfolioHandler& AHandler, const TQuotesManager& AQuotes,
                const TSnP500& AIndex, std::ostream& AOut) {
  const TPortfolioList& list = AHandler.Portfolios();
  // Counts are indexed by week number, the same index as the loop below.
  const TIntegerList& counts = AHandler.CountBeforePick();
  AOut << "idWeek,Friday,CountBeforePick,Rank,Symbol,NextRank\n";
  // Rows start at the later of the plan's back-test start week and the first week the list holds,
  // so weeks before the back test are left out.
  const int first = std::max<int>(AHandler.Plan().Backtest.StartWeek(), list.FirstWeek());
  for (int week = first; week <= list.LastWeek(); ++week) {
    // The Friday comes from the index calendar; a week without a valid date there gets an empty
    // field.
    const TTradeDate friday = AIndex.LastTradingDate(week);
    const std::string head = std::to_string(week) + "," +
                             (friday.IsValid() ? friday.AsYahooDateString() : std::string()) + "," +
                             std::to_string(counts[week]) + ",";
    const TPortfolio* portfolio = list.Week(week);
    // A week without picks still gets one row with empty Rank, Symbol and NextRank, so every week
    // from first to last appears.
    if (!portfolio || portfolio->Count() == 0) {
      AOut << head << ",,\n";
      continue;
    }
    // Picks hold an idMem key, and the symbol is looked up from the loaded quotes.
    for (const TPortfolioItem& p : *portfolio)
      AOut << head << p.Rank << "," << CsvField(AQuotes.SymbolLookup().SymbolOf(p.idMem)) << ","
           << p.NextRank << "\n";
  }
}

// Declared here so Portfolios can call it inside its try block.
int RunPortfolios(const std::string& ADatabase, const std::string& APlanFile, std::ostream& AOut);

int Portfolios(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  if (AArgs.size() != 3 || AArgs[1] != "--plan" || AArgs[0].empty())
    throw EUsage("wrong arguments");
  try {
    return RunPortfolios(AArgs[0], AArgs[2], AOut);
  } catch (const EDatabaseError& e) {
    RefuseIfCollectionHolds(AArgs[0], e);
    throw;
  }
}

int RunPortfolios(const std::string& ADatabase, const std::string& APlanFile, std::ostream& AOut) {
  auto db = OpenForBacktest(ADatabase);
  // The plan file is checked before TPlanData loads the quotes, so a bad plan fails without
  // waiting for the load.
  const TFGameplans plan = LoadCheckedPlan(*db, APlanFile).Plan;
  TPlanData data(*db);
  const TQuotesManager& quotes = data.Quotes;
  const TSnP500& index = data.Index;

  std::cerr << "Selecting portfolios\n";
  // The back-test run's own selection, as backtest and the window make it.
  TCustomPerformance run(quotes, index, db.get());
  // SelectPortfolios reports failure as a non-empty text rather than by throwing.
  const std::string error = run.SelectPortfolios(plan);
  if (!error.empty()) throw std::runtime_error(error);
  // The picks are read from the run's own handler, after selection has filled it.
  WriteWeeks(*run.PortfolioHandler(), quotes, index, AOut);
  return 0;
}

}  // namespace

TCommand PortfoliosCommand() {
  return {"portfolios", kUsage,
          "the weekly picks of the game plan in FILE on the quotes of DB (CSV, one row per pick)",
          Portfolios};
}

}  // namespace orv::cli
