/*
 * Prints the summary of a finished optimal-weighting run, with its seconds to two decimals. When a
 * file name is given, it checks the name and saves the ratio table there, raising runtime_error if
 * the save fails.
 */
#include "cli/BacktestWeighting.h"

#include <cstdio>
#include <stdexcept>

#include "core/OutputFiles.h"

namespace orv::cli {

void WriteWeighting(std::ostream& AOut, const TWeightingRun& ARun, const TOWRatios& ARatios,
                    const std::string& ARatiosFile) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", ARun.Seconds);
  AOut << "weighting intervals=" << ARun.Intervals << " threads=" << ARun.Threads
       << " seconds=" << buf << "\n";
  if (ARatiosFile.empty()) return;
  CheckOutputFile(ARatiosFile);
  if (!ARatios.SaveToFile(ARatiosFile))
    throw std::runtime_error("cannot write '" + ARatiosFile + "'");
}

}  // namespace orv::cli
