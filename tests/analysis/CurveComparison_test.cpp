// A constant-investment curve minus the benchmark's cash curve, paired by date.
#include "analysis/CurveComparison.h"

#include <gtest/gtest.h>

using namespace orv;

namespace {

// Builds a series from (day, value) pairs, in the order given.
TDateSeries Series(std::initializer_list<std::pair<int, double>> APoints) {
  TDateSeries s;
  for (const auto& [day, value] : APoints) s.Add(TTradeDate(day), value);
  return s;
}

// Each difference is the curve's value minus the benchmark's on a date that both series have.
// Dates found in only one series are dropped, so disjoint or empty input gives no differences.
TEST(CurveComparison, PairsPointsByDate) {
  struct {
    const char* Name;
    TDateSeries Curve, Benchmark;
    std::vector<std::pair<int, float>> Expected;
  } cases[] = {
      {"same dates",
       Series({{7, 100}, {14, 110}, {21, 90}}),
       Series({{7, 100}, {14, 105}, {21, 95}}),
       {{7, 0}, {14, 5}, {21, -5}}},
      // The benchmark skips day 14: pairing by index would subtract 95 from 110.
      {"benchmark skips a week",
       Series({{7, 100}, {14, 110}, {21, 90}}),
       Series({{7, 100}, {21, 95}}),
       {{7, 0}, {21, -5}}},
      {"curve starts later",
       Series({{14, 110}, {21, 90}}),
       Series({{7, 100}, {14, 105}, {21, 95}}),
       {{14, 5}, {21, -5}}},
      {"no common date", Series({{7, 1}}), Series({{14, 1}}), {}},
      {"empty benchmark", Series({{7, 1}}), Series({}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The result size must match exactly, so a pairing by index, which would produce extra or
    // wrong entries, fails here.
    const std::vector<TCurveDifference> d = CompareCurves(c.Curve, c.Benchmark);
    ASSERT_EQ(d.size(), c.Expected.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
      EXPECT_EQ(d[i].Date.Days, c.Expected[i].first);
      EXPECT_FLOAT_EQ(d[i].Difference, c.Expected[i].second);
    }
  }
}

}  // namespace
