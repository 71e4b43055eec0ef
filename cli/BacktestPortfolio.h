// The portfolio outputs of orvandel-cli backtest: the latest portfolio and
// its export file, the portfolio history and the curve comparison.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Curves.h"
#include "engine/GameplanTypes.h"
#include "engine/OWRatios.h"
#include "engine/WalletSeries.h"

namespace orv {
class TPortfolioHandler;
class TQuotesManager;
class TSnP500;
struct TFGameplans;
struct TFBroker;
}  // namespace orv

namespace orv::cli {

struct TBacktestPortfolioOptions {
  bool Latest = false;
  bool WeightingGiven = false;
  TWeighting Weighting = twEqual;
  std::string LatestOut;
  std::string HistoryFile;
  int CompareCurve = -1;
  std::string CompareCsv;

  // Consumes AArgs[i] (and its values) when it is one of these options and
  // answers true. "--out" directly after "--latest-portfolio" (or after its
  // "--weighting") names the export file.
  bool Parse(const std::vector<std::string>& AArgs, std::size_t& i);
  // Usage errors of the combination (raises EUsage).
  void Check() const;
  bool Any() const { return Latest || !HistoryFile.empty() || CompareCurve >= 0; }
};

// Appends the curves these outputs read to ACurves: the constant-investment
// curve of the history (9 with optimal weighting, else 5) and the compared curve.
void AddPortfolioCurves(const TBacktestPortfolioOptions& AOptions, bool AOptimal,
                        std::vector<TCurve>& ACurves);

struct TBacktestPortfolioRun {
  const TFGameplans* Plan = nullptr;
  const TFBroker* Broker = nullptr;
  const TPortfolioHandler* Handler = nullptr;
  const TQuotesManager* Quotes = nullptr;
  const TSnP500* Index = nullptr;
  const TOWRatios* Ratios = nullptr;  // with optimal weighting
  const std::vector<TCurve>* Curves = nullptr;
  const std::vector<std::vector<TWalletPoint>>* Points = nullptr;
};

// Prints the "portfolio" and "pick" lines and writes the requested files.
void WritePortfolioOutputs(const TBacktestPortfolioOptions& AOptions,
                           const TBacktestPortfolioRun& ARun, std::ostream& AOut);

}  // namespace orv::cli
