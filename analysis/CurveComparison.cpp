/*
 * Pairs two date-sorted series by equal dates and records the curve's value minus the benchmark's
 * for each pair.
 */
#include "analysis/CurveComparison.h"

namespace orv {

std::vector<TCurveDifference> CompareCurves(const TDateSeries& ACurve,
                                            const TDateSeries& ABenchmark) {
  std::vector<TCurveDifference> out;
  const auto& c = ACurve.Points;
  const auto& b = ABenchmark.Points;
  std::size_t i = 0, j = 0;
  // The side with the earlier date moves on, so each point is visited once and dates found on one
  // side only are skipped.
  while (i < c.size() && j < b.size()) {
    if (c[i].Datum < b[j].Datum) {
      ++i;
    } else if (b[j].Datum < c[i].Datum) {
      ++j;
    } else {
      // Both values are cut to float before subtracting.
      out.push_back({c[i].Datum, static_cast<float>(c[i].Value) - static_cast<float>(b[j].Value)});
      ++i;
      ++j;
    }
  }
  return out;
}

}  // namespace orv
