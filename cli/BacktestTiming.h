// The timing analyses of a back test on the command line: the market timing
// with its best holding periods, the worst and best start week, and the
// distribution of the returns per holding period.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "engine/WalletSeries.h"

namespace orv {
class TSnP500;
}

namespace orv::cli {

struct TTimingOptions {
  bool MarketTiming = false;  // set by --market-timing
  bool WorstRun = false;      // set by --worst-run
  int TimingCurve = -1;       // --timing-curve 5|7
  std::string TimingOut;      // --timing-out FILE
  int WorstRunCurve = -1;     // --worst-run-curve N
  bool ReturnDistribution = false;
  int DistributionCurve = -1;  // --distribution-curve 6|8|10
  std::string DistributionCsv;
};

// "[--timing-curve 5|7] [--timing-out FILE] [--worst-run-curve N] [--return-distribution]
// [--distribution-curve 6|8|10] [--distribution-csv FILE]"
extern const char* const kTimingUsage;

// Takes the option at AArgs[AIndex] (and its value) when it is one of the
// above; false otherwise. Bad values raise EUsage.
bool ParseTimingOption(TTimingOptions& AOptions, const std::vector<std::string>& AArgs,
                       std::size_t& AIndex);
// After all options are read: the sub-options need their analysis.
void CheckTimingOptions(const TTimingOptions& AOptions);
// Before the curves run: a distribution curve needs the run of its wallet
// curve, and the optimised curves need optimal weighting.
void VerifyTimingCurves(const TTimingOptions& AOptions, const std::vector<TCurve>& ACurves,
                        bool AOptWeighting);

// The curve of the worst run: --worst-run-curve or the plan's own.
TCurve WorstRunCurveOf(const TTimingOptions& AOptions, const TFGameplans& APlan);

// "worstrun-default|worstrun-worst|worstrun-best week=<w> date=<yyyymmdd> mar=<x> reward=<x>
// risk=<x>".
void WriteWorstRunRows(std::ostream& AOut, const TWorstrunData& AData, const TSnP500& ACalendar);

// Runs the market timing of the chosen curve, prints "timing hp=..." per
// holding period, then the three "timing-stat" lines, and writes the file.
void RunMarketTiming(std::ostream& AOut, TWalletSeries& ASeries, const TBacktestInput& AInput,
                     const TTimingOptions& AOptions);

// "returns curve=<n> hp=<h> count=<m> min=<r> max=<r>" and one "bar" line per
// bar, from the points of the curves' runs (ACurves[i] ran into APoints[i]).
void WriteReturnDistribution(std::ostream& AOut, const TTimingOptions& AOptions,
                             const std::vector<TCurve>& ACurves,
                             const std::vector<std::vector<TWalletPoint>>& APoints,
                             const TFGameplans& APlan);

}  // namespace orv::cli
