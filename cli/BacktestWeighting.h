// The line and the file of the optimal rank weights a back test computes
// before its curves when the plan selects optimal weighting.
#pragma once

#include <ostream>
#include <string>

#include "analysis/CustomPerformance.h"
#include "engine/OWRatios.h"

namespace orv::cli {

// Prints "weighting intervals=<n> threads=<n> seconds=<s>" of the weighting
// the run computed and, with ARatiosFile, writes the table there.
void WriteWeighting(std::ostream& AOut, const TWeightingRun& ARun, const TOWRatios& ARatios,
                    const std::string& ARatiosFile);

}  // namespace orv::cli
