/*
 * Checks two things: the average and population standard deviation of a memory value list, and the
 * centred moving mean that Smooth applies to a date-value list. It also covers the short lists and
 * narrow widths that Smooth leaves untouched.
 */
#include "engine/MemoryValueList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orv {
namespace {

TEST(MemoryValueList, AverageAndPopulationDeviation) {
  struct TCase {
    std::vector<double> Values;
    float Average, StdDev;
  };
  // The empty list yields 0 for both values. For {1,2,3,4} the squared deviations from 2.5 are
  // 2.25, 0.25, 0.25 and 2.25. They sum to 5, and 5 / 4 = 1.25 gives the population figure, not
  // the sample one (5 / 3).
  const std::vector<TCase> cases{
      {{}, 0, 0},
      {{7}, 7, 0},
      {{1, 2, 3, 4}, 2.5f, std::sqrt(1.25f)},
      {{-2, 2}, 0, 2},
  };
  for (const TCase& c : cases) {
    TMemoryValueList list;
    // Every value goes in under the same id. The expected averages count each entry, so repeated
    // ids are kept as separate items.
    for (double v : c.Values) list.Add(TMemID(1), v);
    EXPECT_FLOAT_EQ(list.Average(), c.Average);
    EXPECT_FLOAT_EQ(list.StdDev(), c.StdDev);
  }
}

TEST(DateValueSmooth, CentredMeanDropsTheEnds) {
  TDateValueList list;
  // Ten items hold i squared on days 100 to 109.
  for (int i = 0; i < 10; ++i) list.Add(TTradeDate(100 + i), double(i * i));
  Smooth(list, 5);
  // A width of 5 needs two neighbours on each side, so two items drop from each end: 10 - 4 = 6.
  ASSERT_EQ(list.Count(), 6);
  for (int i = 0; i < 6; ++i) {
    // Mean of (c-2)^2 .. (c+2)^2 around source item c = i + 2 is c^2 + 2.
    const int c = i + 2;
    EXPECT_EQ(list[i].Datum.Days, 100 + c);
    EXPECT_DOUBLE_EQ(list[i].Value, c * c + 2.0);
  }
}

TEST(DateValueSmooth, ShortListsAndNarrowWidthsStay) {
  // Three items under width 5, an empty list, and widths of 1 and 0 all leave count and values
  // unchanged.
  for (auto [count, width] : std::vector<std::pair<int, int>>{{3, 5}, {0, 5}, {6, 1}, {6, 0}}) {
    TDateValueList list;
    for (int i = 0; i < count; ++i) list.Add(TTradeDate(100 + i), double(i * i));
    Smooth(list, width);
    ASSERT_EQ(list.Count(), count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(list[i].Value, i * i);
  }
}

}  // namespace
}  // namespace orv
