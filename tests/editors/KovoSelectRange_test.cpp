// The screening-rule editor: its button cycles, enabled states, notifications
// and the values it reads and writes.
#include "editors/KovoSelectRange.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>

using namespace orv;

// The constructor's limits set only the boxes' ranges and decimals. The starting values are the
// same for any limits: off, 1 to 100, above-min, no order and 100 picks. An integer kind, as for
// the trend rule, shows no decimals.
TEST(KovoSelectRange, StartsOffWithItsFixedValuesAndLimits) {
  TKovoSelectRange r(nullptr, kvReal, 0, 1000000);
  const TKovoSelectValues v = r.Values();
  EXPECT_FALSE(v.IsSelected);
  EXPECT_FLOAT_EQ(v.FMin, 1);
  EXPECT_FLOAT_EQ(v.FMax, 100);
  EXPECT_EQ(v.Range, srAboveMin);
  EXPECT_EQ(v.Order, soNONE);
  EXPECT_EQ(v.OrderCount, 100);
  EXPECT_FALSE(r.Panel()->isEnabled());
  EXPECT_EQ(r.MinEdit()->decimals(), 2);
  EXPECT_DOUBLE_EQ(r.MaxEdit()->maximum(), 1000000);
  EXPECT_EQ(r.OrderEdit()->maximum(), 9999);
  TKovoSelectRange trend(nullptr, kvInteger, -100, 100);
  EXPECT_EQ(trend.DecimalDigits(), 0);
  EXPECT_DOUBLE_EQ(trend.MinEdit()->minimum(), -100);
}

// Switching the rule on fires each callback once. Each click on the range button fires both
// callbacks, so after three clicks both counts stand at 4.
TEST(KovoSelectRange, RangeAndOrderButtonsCycleWithTheirCaptionsAndStates) {
  TKovoSelectRange r(nullptr, kvReal, 0, 1000);
  int selectChanges = 0, minMaxChanges = 0;
  r.OnSelectChange = [&] { ++selectChanges; };
  r.OnMinMaxChange = [&] { ++minMaxChanges; };
  r.Switch()->setChecked(true);
  EXPECT_TRUE(r.Panel()->isEnabled());
  EXPECT_EQ(selectChanges, 1);
  EXPECT_EQ(minMaxChanges, 1);

  struct TStep {
    const char* Caption;
    int Range;
    bool MinOn, MaxOn;
  };
  // From mode 1: -1, 0, 1.
  const TStep steps[] = {{" <", -1, false, true}, {"><", 0, true, true}, {"> ", 1, true, false}};
  for (const TStep& s : steps) {
    r.RangeButton()->click();
    EXPECT_EQ(r.RangeButton()->text(), s.Caption);
    EXPECT_EQ(r.Values().Range, s.Range);
    EXPECT_EQ(r.MinEdit()->isEnabled(), s.MinOn);
    EXPECT_EQ(r.MaxEdit()->isEnabled(), s.MaxOn);
  }
  EXPECT_EQ(selectChanges, 4);
  EXPECT_EQ(minMaxChanges, 4);

  // From no order, clicks go ASC, DESC and back to none. The count box is editable only while an
  // order is set. Each click fires only OnSelectChange, so the count goes from 4 to 7.
  const char* orders[] = {"BOT", "TOP", "NA"};
  const TSortOrder values[] = {ASC, DESC, soNONE};
  for (int i = 0; i < 3; ++i) {
    r.OrderButton()->click();
    EXPECT_EQ(r.OrderButton()->text(), orders[i]);
    EXPECT_EQ(r.Values().Order, values[i]);
    EXPECT_EQ(r.OrderEdit()->isEnabled(), values[i] != soNONE);
  }
  EXPECT_EQ(selectChanges, 7);
  EXPECT_EQ(minMaxChanges, 4);  // order clicks are no bound change
  r.MaxEdit()->setValue(50);
  EXPECT_EQ(minMaxChanges, 5);
}

// SetValues fires no callback. The box shows -1.234 as -1.2 at one decimal, but Values still
// returns the given -1.234, until a user edit replaces it.
TEST(KovoSelectRange, WritesWithoutNotifyingAndReadsBackWhatItWasGiven) {
  TKovoSelectRange r(nullptr, kvReal, -10, 10);
  r.SetDecimalDigits(1);
  int changes = 0;
  r.OnSelectChange = r.OnMinMaxChange = [&] { ++changes; };
  const TKovoSelectValues given =
      TKovoSelectValues::Create(true, -1.234f, 7.5f, srBelowMax, DESC, 12);
  r.SetValues(given);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(r.RangeButton()->text(), " <");
  EXPECT_EQ(r.OrderButton()->text(), "TOP");
  EXPECT_DOUBLE_EQ(r.Min(), -1.2);  // shown rounded
  const TKovoSelectValues read = r.Values();
  EXPECT_FLOAT_EQ(read.FMin, -1.234f);  // only rounded in the box: unchanged
  EXPECT_FLOAT_EQ(read.FMax, 7.5f);
  EXPECT_EQ(read.OrderCount, 12);
  EXPECT_TRUE(read.IsSame(given));
  r.MinEdit()->setValue(-1.5);  // a real edit counts
  EXPECT_FLOAT_EQ(r.Values().FMin, -1.5f);
  r.UnSelect();
  EXPECT_FALSE(r.IsSelected());
  EXPECT_FALSE(r.Panel()->isEnabled());
}
