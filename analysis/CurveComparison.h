// The difference between a constant-investment curve and the benchmark's
// constant-investment cash curve over time.
#pragma once

#include <vector>

#include "marketdata/DateSeries.h"

namespace orv {

struct TCurveDifference {
  TTradeDate Date;
  float Difference = 0;  // curve minus benchmark, in single precision
};

// Pairs the points of both series by date (each sorted by date): a point
// without a partner of the same date is left out, so a benchmark that skips
// a week cannot shift the later pairs.
std::vector<TCurveDifference> CompareCurves(const TDateSeries& ACurve,
                                            const TDateSeries& ABenchmark);

}  // namespace orv
