// The standard figures of a command-line back test (--standard): one
// "standard" line per curve run and one for the benchmark (curve 4).
#pragma once

#include <ostream>
#include <vector>

#include "engine/Curves.h"
#include "marketdata/DateSeries.h"

namespace orv {
struct TFGameplans;
class TSnP500;
struct TWalletPoint;
}  // namespace orv

namespace orv::cli {

// The benchmark's compounded Friday curve over the back test's weeks (the
// curve the window draws as curve 4); empty when the range holds no point.
TDateSeries BenchmarkCurve(const TSnP500& AIndex, const TFGameplans& APlan, int AFirstWeek,
                           int ALastWeek);

// The lines of ACurves (their weekly points in APoints, the same order),
// then the benchmark's, at the settings' annual risk-free rate.
void WriteStandardLines(std::ostream& AOut, const std::vector<TCurve>& ACurves,
                        const std::vector<std::vector<TWalletPoint>>& APoints,
                        const TDateSeries& ABenchmark, double ARiskFreeRate);

}  // namespace orv::cli
