/*
 * Checks four things on the weight-ratio table: how a week maps to its interval, the table's
 * defaults, its CSV export and the decimal text of a single weight. AddInterval builds one
 * interval's per-rank weights and moves them into the table, so every test fills the table in
 * interval order.
 */
#include "engine/OWRatios.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/TestEnv.h"

using namespace orv;

namespace {

// Ownership of the new list passes to the table, so the table owns one list per interval.
void AddInterval(TOWRatios& ARatios, std::initializer_list<float> AWeights) {
  auto list = std::make_unique<TSingleList>();
  for (float w : AWeights) list->Add(w);
  ARatios.Add(std::move(list));
}

}  // namespace

TEST(OWRatios, GetIntervalClampsToTheFirstAndLastInterval) {
  TOWRatios r;
  r.FirstWeek = 100;
  r.IntervalWeeks = 4;
  for (int i = 0; i < 3; ++i) AddInterval(r, {1});
  struct {
    int Week, Interval;
  } cases[] = {{50, 0}, {100, 0}, {103, 0}, {104, 1}, {108, 2}, {111, 2}, {112, 2}, {5000, 2}};
  for (const auto& c : cases) EXPECT_EQ(r.GetInterval(c.Week), c.Interval) << c.Week;
  // The first week of interval 2 is 100 + 2 x 4 = 108.
  EXPECT_EQ(r.GetWeek(2), 108);
  EXPECT_EQ(r.GetWeek(0), 100);
  // A zero interval length counts as one week instead of dividing by zero.
  r.IntervalWeeks = 0;
  // Week 500 is then 400 intervals on, held at the last one.
  EXPECT_EQ(r.GetInterval(500), 2);
}

TEST(OWRatios, DefaultsOfANewTable) {
  TOWRatios r;
  EXPECT_EQ(r.FirstWeek, 0);
  EXPECT_EQ(r.HoldingPeriod, 1);
  EXPECT_EQ(r.Count(), 0);
  // Even a table with no intervals answers 0.
  EXPECT_EQ(r.GetInterval(10), 0);
}

TEST(OWRatios, SaveToFileWritesPathHeaderAndOneLinePerFilledInterval) {
  orvtest::TTempDir dir;
  const std::string path = dir.File("ratios.csv");
  TOWRatios r;
  // Saving an empty table counts as success but creates no file.
  EXPECT_TRUE(r.SaveToFile(path));
  EXPECT_FALSE(std::filesystem::exists(path)) << "an empty table writes nothing";

  r.FirstWeek = 1500;
  r.IntervalWeeks = 13;
  AddInterval(r, {1.25f, 0.5f, 0.1f});
  AddInterval(r, {});  // no weights: no line
  AddInterval(r, {2, 0, 0.0625f});
  ASSERT_TRUE(r.SaveToFile(path));
  // The file starts with its own path, then a header naming ranks 0 to 2, then one line per
  // non-empty interval. The empty interval still takes up a week slot, so the third interval
  // starts at 1500 + 2 x 13 = 1526. The single 0.1f prints as 0.1000000015 because ten decimals
  // are kept.
  EXPECT_EQ(orvtest::ReadFileBytes(path), path +
                                              "\n"
                                              "Week\\rank,0,1,2\n"
                                              "1500,1.25,0.5,0.1000000015\n"
                                              "1526,2,0,0.0625\n");
}

TEST(OWRatios, FormatWeightKeepsUpToTenDecimals) {
  struct {
    double Value;
    const char* Text;
  } cases[] = {{0, "0"},
               {1, "1"},
               {0.5, "0.5"},
               {-0.25, "-0.25"},
               {1e-11, "0"},
               {12.00000000004, "12"},
               {0.123456789012, "0.123456789"}};
  // Values are rounded to ten decimals and trailing zeros are dropped. So 1e-11 and the 4e-11 tail
  // of 12.00000000004 vanish, and 0.123456789012 becomes 0.1234567890, written as 0.123456789.
  for (const auto& c : cases) EXPECT_EQ(FormatWeight(c.Value), c.Text) << c.Value;
}
