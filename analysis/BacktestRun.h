// The results of a back-test run's wallet curves (TCustomPerformance::RunCurves)
// and their comparison with the benchmark. Apart from the run service's own
// header: the curve statistics' year length must not meet the metrics' one.
#pragma once

#include <string>
#include <vector>

#include "analysis/CustomPerformance.h"
#include "analysis/VeV.h"

namespace orv {

// One wallet curve of a finished run.
struct TCurveRunResult {
  TCurve Curve = tcCompFridayEW;
  TWalletStatistics Statistics;
  // CurveFailureText of a failed run (its statistics are then no result).
  std::string Error;
  bool Valid() const { return Error.empty(); }
};

struct TCurveRunResults {
  std::vector<TCurveRunResult> Curves;  // in the order asked
  // The compared curve (ComparedCurve's cash-flow curve) against the same
  // capital in the benchmark; set by CompareWithBenchmark when that curve ran.
  bool Compared = false;
  TVevData VeV;
  // The failure texts of the failed curves, one a line; empty when none failed.
  std::string Errors() const;
};

}  // namespace orv
