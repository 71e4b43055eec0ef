#include "cli/BacktestWeighting.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "cli/Commands.h"
#include "core/OutputFiles.h"
#include "engine/Portfolio.h"
#include "engine/WeightingFactors.h"

namespace orv::cli {

void ComputeWeighting(TOWRatios& ARatios, const TBacktestInput& AInput, const std::string& ARatiosFile,
                      std::ostream& AOut) {
  if (!AInput.Portfolios) throw std::runtime_error("no portfolios to weight");
  TWeightingVerifyError error;
  if (!TWeightingFactors::PortfolioVerify(error, AInput.Plan, *AInput.Portfolios))
    throw std::runtime_error(OneLine(TWeightingFactors::Error(error)));
  std::cerr << "Initializing weighting factors\n";
  const auto started = std::chrono::steady_clock::now();
  bool finished = false;
  std::string failure;
  int intervals = 0, threads = 0;
  {
    TWeightingFactors factors(
        [&](bool AFinished, const std::string& AError) {
          finished = AFinished;
          failure = AError;
        },
        ARatios, AInput);
    factors.WaitAll();
    intervals = factors.Intervals();
    threads = factors.Threads();
  }
  if (!failure.empty())
    throw std::runtime_error("The optimal weighting factors could not be computed: " + failure);
  if (!finished) throw std::runtime_error("the optimal weighting did not complete");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", seconds);
  AOut << "weighting intervals=" << intervals << " threads=" << threads << " seconds=" << buf << "\n";
  if (ARatiosFile.empty()) return;
  CheckOutputFile(ARatiosFile);
  if (!ARatios.SaveToFile(ARatiosFile))
    throw std::runtime_error("cannot write '" + ARatiosFile + "'");
}

}  // namespace orv::cli
