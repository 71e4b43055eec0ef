// The optimal rank weights a back test computes before its curves when the
// plan selects optimal weighting.
#pragma once

#include <ostream>
#include <string>

#include "engine/OWRatios.h"
#include "engine/WalletSeries.h"

namespace orv::cli {

// Checks the setup period, computes the table into ARatios on one worker per
// processor, prints "weighting intervals=<n> threads=<n> seconds=<s>" and,
// with ARatiosFile, writes the table there. Raises std::runtime_error with
// the refusal text or when the computation did not finish.
void ComputeWeighting(TOWRatios& ARatios, const TBacktestInput& AInput, const std::string& ARatiosFile,
                      std::ostream& AOut);

}  // namespace orv::cli
