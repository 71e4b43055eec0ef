/*
 * Tests the value-range rules built by TKovoSelectValues::Create. Each bound gets a margin of one
 * unit in its sixth significant digit, and IsInRange widens the bounds by those margins. Verify
 * puts swapped bounds in order and checks the order count. IsSame compares two rules on only the
 * fields their range and order use. A rule that is not selected admits every value and is left as
 * given by Verify.
 */
#include "engine/SelectValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orv;

namespace {

// Takes the arguments in the order the tests list them and passes them to Create in Create's own
// order.
TKovoSelectValues Rule(std::int8_t ARange, float AMin, float AMax, TSortOrder AOrder = soNONE,
                       int ACount = 1, bool ASelected = true) {
  return TKovoSelectValues::Create(ASelected, AMin, AMax, ARange, AOrder, ACount);
}

}  // namespace

TEST(SelectValues, MarginIsOneUnitOfTheSixthSignificantDigit) {
  struct {
    float Bound;
    double Margin;
  } cases[] = {
      {0, 1},      {5, 1e-5},   {2.5f, 1e-5},  {0.5f, 1e-6}, {100, 1e-3},    {99.9f, 1e-4},
      {100000, 1}, {123456, 1}, {1234567, 10}, {-100, 1e-3}, {-0.02f, 1e-7}, {150, 1e-3},
  };
  // The margin follows the leading digit. 99.9 leads at the tens, so its sixth digit is 1e-4,
  // while 100 leads at the hundreds and gets 1e-3. 1234567 gets 10, and a bound of 0 gets 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bound);
    const auto r = Rule(srBetween, c.Bound, c.Bound);
    EXPECT_FLOAT_EQ(r.FMarginMin, static_cast<float>(c.Margin));
    EXPECT_FLOAT_EQ(r.FMarginMax, static_cast<float>(c.Margin));
  }
}

TEST(SelectValues, IsInRangeAtTheBounds) {
  struct {
    std::int8_t Range;
    float Min, Max;
    double X;
    bool In;
    bool Selected = true;
  } cases[] = {
      // A maximum of 0 gets the margin 1.
      {srBelowMax, 0, 0, 0.5, true},
      {srBelowMax, 0, 0, 0.999, true},
      {srBelowMax, 0, 0, 1.0, false},
      {srBelowMax, 50, 100, -1e9, true},  // the minimum does not count
      {srBetween, 5, 100, 4.999995, true},
      {srBetween, 5, 100, 4.9, false},
      {srBetween, 5, 100, 100.0009, true},
      {srBetween, 5, 100, 100.002, false},
      {srAboveMin, 5, 100, 4.999995, true},
      {srAboveMin, 5, 100, 1e9, true},  // the maximum does not count
      {srAboveMin, 5, 100, 4.9, false},
      {srBetween, 5, 100, -1e9, true, false},  // a rule that is off admits all
  };
  // With min 5 and max 100, the accepted band runs from 5 - 1e-5 up to just below 100 + 1e-3. So
  // 4.999995 and 100.0009 pass, while 4.9 and 100.002 fail. The upper edge itself is excluded, as
  // 1.0 against a maximum of 0 shows.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.Range) << " " << c.Min << ".." << c.Max << " x=" << c.X);
    EXPECT_EQ(Rule(c.Range, c.Min, c.Max, soNONE, 1, c.Selected).IsInRange(c.X), c.In);
  }
}

TEST(SelectValues, IsInRangeComparesInWiderPrecisionThanTheBound) {
  const auto r = Rule(srBelowMax, 0, 100);
  // hi is the widened maximum as a float. justBelow is the next double under it, which rounds back
  // to hi, so IsInRange must keep the double value to accept it.
  const float hi = 100.0f + r.FMarginMax;
  // Rounded to single, this value would equal the bound and fail "below".
  const double justBelow = std::nextafter(static_cast<double>(hi), 0.0);
  ASSERT_EQ(static_cast<float>(justBelow), hi);
  EXPECT_TRUE(r.IsInRange(justBelow));
  EXPECT_FALSE(r.IsInRange(hi));
}

TEST(SelectValues, VerifySwapsBoundsAndChecksTheOrderCount) {
  struct {
    bool Selected;
    float Min, Max;
    TSortOrder Order;
    int Count;
    bool Ok;
    float MinAfter, MaxAfter;
  } cases[] = {
      {true, 10, 2, soNONE, 0, true, 2, 10}, {true, 10, 2, DESC, 0, false, 2, 10},
      {true, 10, 2, DESC, 3, true, 2, 10},   {true, 1, 2, ASC, -1, false, 1, 2},
      {false, 10, 2, DESC, 0, true, 10, 2},  // a rule that is off is left alone
  };
  // A selected rule with min above max gets its bounds swapped. An ascending or descending order
  // needs a positive count (0 and -1 fail), while no order accepts a count of 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max << " order " << int(c.Order));
    auto r = Rule(srBetween, c.Min, c.Max, c.Order, c.Count, c.Selected);
    EXPECT_EQ(r.Verify(), c.Ok);
    EXPECT_EQ(r.FMin, c.MinAfter);
    EXPECT_EQ(r.FMax, c.MaxAfter);
    // The margins follow the bounds they now belong to.
    EXPECT_FLOAT_EQ(r.FMarginMin, TKovoSelectValues::Margin(c.MinAfter));
    EXPECT_FLOAT_EQ(r.FMarginMax, TKovoSelectValues::Margin(c.MaxAfter));
  }
}

TEST(SelectValues, IsSameComparesOnlyWhatTheRangeUses) {
  const auto base = Rule(srBetween, 5, 100, soNONE, 1);
  struct {
    const char* What;
    TKovoSelectValues A, B;
    bool Same;
  } cases[] = {
      {"off pair, other bounds", Rule(0, 1, 2, ASC, 1, false), Rule(0, 7, 9, DESC, 5, false), true},
      {"on vs off", base, Rule(0, 5, 100, soNONE, 1, false), false},
      {"other range", base, Rule(srAboveMin, 5, 100), false},
      {"below max ignores min", Rule(srBelowMax, 5, 100), Rule(srBelowMax, 50, 100), true},
      {"below max sees max", Rule(srBelowMax, 5, 100), Rule(srBelowMax, 5, 101), false},
      {"above min ignores max", Rule(srAboveMin, 5, 100), Rule(srAboveMin, 5, 900), true},
      {"above min sees min", Rule(srAboveMin, 5, 100), Rule(srAboveMin, 6, 100), false},
      {"between sees min", base, Rule(srBetween, 6, 100), false},
      {"between sees max", base, Rule(srBetween, 5, 99), false},
      {"difference below the zero test", base, Rule(srBetween, 5.00005f, 100), true},
      {"difference above the zero test", base, Rule(srBetween, 5.0002f, 100), false},
      {"no order ignores the count", base, Rule(srBetween, 5, 100, soNONE, 9), true},
      {"order sees the count", Rule(0, 5, 100, ASC, 3), Rule(0, 5, 100, ASC, 4), false},
      {"other order", Rule(0, 5, 100, ASC, 3), Rule(0, 5, 100, DESC, 3), false},
  };
  // Each case is checked both ways, so IsSame must be symmetric. Bound differences of 5e-5 are
  // ignored and 2e-4 are seen, which puts the tolerance between the two.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(c.A.IsSame(c.B), c.Same);
    EXPECT_EQ(c.B.IsSame(c.A), c.Same);
  }
}
