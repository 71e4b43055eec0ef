/*
 * Checks the outlier record: which setters mark it changed, how Clear resets it, and how SetJump
 * turns a price ratio into a whole percentage, including infinite, NaN and huge negative ratios.
 */
#include "marketdata/Outlier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/Dates.h"

namespace orv {
namespace {

using orvtest::D;

TEST(Outlier, EveryFindingButTheHistoryStartMarksTheRecordChanged) {
  TOutlier o;
  o.SetHistoryStart(D("20140401"));
  // The history start is the only setter that leaves Changed false; it is kept both as a date and
  // as text.
  EXPECT_FALSE(o.Changed());
  EXPECT_EQ(o.Data().HistoryStart, "20140401");
  EXPECT_EQ(o.HistoryStart(), D("20140401"));
  o.AddInterpolated(4);
  EXPECT_TRUE(o.Changed());
  o.AddInterpolated(1);
  o.AddStockDividendError();
  o.AddStockDividendError();
  o.SetOddOneOut(D("20140609"));
  o.SetAdjClose(15);
  // Interpolated counts add up (4 + 1 = 5), and each stock dividend error adds one.
  EXPECT_EQ(o.Data().Interpolated, 5);
  EXPECT_EQ(o.Data().StockDividendErrors, 2);
  EXPECT_EQ(o.Data().OddOneOut, "20140609");
  EXPECT_EQ(o.Data().AdjClose, 15);
  o.SetInDatabase(true);
  o.Clear();
  EXPECT_FALSE(o.Changed());
  // Clear also resets InDatabase and the history start, not only the findings.
  EXPECT_FALSE(o.InDatabase());
  EXPECT_EQ(o.Data().Interpolated, 0);
  EXPECT_EQ(o.Data().OddOneOut, "");
  EXPECT_EQ(o.HistoryStart(), TTradeDate());
  // Each flag setter, called through a member pointer on a freshly cleared record, must set
  // Changed by itself.
  for (auto set : {&TOutlier::SetNotActive, &TOutlier::SetZero, &TOutlier::SetVoid}) {
    o.Clear();
    (o.*set)();
    EXPECT_TRUE(o.Changed());
  }
  EXPECT_TRUE(o.Data().Void);
}

// Jump is Size x 100 rounded: 3.00449 gives 300.449, so 300, and 3.0051 gives 300.51, so 301;
// infinity clamps to INT_MAX, NaN gives 0 and -1e300 gives -INT_MAX.
TEST(Outlier, JumpIsTheRatioInPercentRounded) {
  struct Case {
    double Size;
    int Jump;
  } cases[] = {
      {4.0, 400},
      {0.25, 25},
      {3.00449, 300},
      {3.0051, 301},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
      {std::nan(""), 0},
      {-1e300, -std::numeric_limits<int>::max()},
  };
  for (const Case& c : cases) {
    TOutlier o;
    o.SetJump(c.Size);
    EXPECT_EQ(o.Data().Jump, c.Jump) << c.Size;
    EXPECT_TRUE(o.Changed());
  }
}

}  // namespace
}  // namespace orv
