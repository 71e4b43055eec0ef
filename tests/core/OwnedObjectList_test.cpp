/*
 * Checks TOwnedObjectList, a list that owns its elements: replacing, deleting, truncating,
 * clearing or destroying it must free objects, which a live-object counter verifies after each
 * step. Growth steps, out-of-range errors and the index cursor with its forward and reverse walks
 * are checked too.
 */
#include "core/OwnedObjectList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

// Counts live objects so the tests see exactly what the list freed.
struct TTracked {
  // Reset in SetUp and checked in TearDown, so each test starts at zero and must end with every
  // object freed exactly once.
  static int Alive;
  int Id;
  explicit TTracked(int AId) : Id(AId) { ++Alive; }
  ~TTracked() { --Alive; }
};
int TTracked::Alive = 0;

class OwnedObjectList : public ::testing::Test {
 protected:
  void SetUp() override { TTracked::Alive = 0; }
  void TearDown() override { EXPECT_EQ(TTracked::Alive, 0) << "leaked or double-freed objects"; }

  static std::vector<int> Ids(const TOwnedObjectList<TTracked>& AList) {
    std::vector<int> ids;
    // An empty slot shows as -1, which no tracked Id in these tests uses.
    for (int i = 0; i < AList.Count(); ++i) ids.push_back(AList[i] ? AList[i]->Id : -1);
    return ids;
  }
  static void Fill(TOwnedObjectList<TTracked>& AList, int n) {
    for (int i = 0; i < n; ++i) AList.Add(std::make_unique<TTracked>(i));
  }
};

TEST_F(OwnedObjectList, OwnsAndFreesItsObjects) {
  {
    TOwnedObjectList<TTracked> list;
    Fill(list, 5);
    EXPECT_EQ(TTracked::Alive, 5);
    list.SetItem(1, std::make_unique<TTracked>(10));  // frees the old one
    EXPECT_EQ(TTracked::Alive, 5);
    list.Delete(0);
    EXPECT_EQ(Ids(list), (std::vector<int>{10, 2, 3, 4}));
    EXPECT_EQ(TTracked::Alive, 4);
    // Delete outside 0..Count-1 is ignored rather than throwing, unlike Items and SetItem below.
    list.Delete(4);  // outside: nothing
    list.Delete(-1);
    EXPECT_EQ(list.Count(), 4);
    list.SetCount(2);  // frees the dropped ones
    EXPECT_EQ(TTracked::Alive, 2);
    list.SetCount(3);  // the reused slot is empty
    EXPECT_EQ(Ids(list), (std::vector<int>{10, 2, -1}));
    // Growing the count past the capacity sets the capacity to exactly the new count and fills the
    // new slots with null.
    list.SetCount(12);
    EXPECT_EQ(list.Capacity(), 12);
    EXPECT_EQ(list.Items(11), nullptr);
    // Add also takes a raw pointer, which the list owns from then on.
    list.Add(new TTracked(20));
    EXPECT_EQ(TTracked::Alive, 3);
    list.Clear();
    EXPECT_EQ(TTracked::Alive, 0);
    EXPECT_EQ(list.Count(), 0);
    // Clear also releases the storage, unlike a smaller SetCount.
    EXPECT_EQ(list.Capacity(), 0);
    Fill(list, 3);
  }  // destruction frees the rest
  EXPECT_EQ(TTracked::Alive, 0);
}

TEST_F(OwnedObjectList, IndexOutOfBoundsAndGrowth) {
  TOwnedObjectList<TTracked> list;
  std::vector<int> capacities;
  for (int i = 0; i < 95; ++i) {
    list.Add(std::make_unique<TTracked>(i));
    if (capacities.empty() || capacities.back() != list.Capacity())
      capacities.push_back(list.Capacity());
  }
  // Capacity grows by 4 up to 12, by 16 up to 76, then by a quarter: 76 + 76 / 4 = 95.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
  for (int bad : {-1, 95}) {
    const std::string msg = "Index out of bounds at " + std::to_string(bad);
    try {
      list.Items(bad);
      ADD_FAILURE();
    } catch (const EListError& e) {
      EXPECT_EQ(e.what(), msg);
    }
    EXPECT_THROW(list.SetItem(bad, std::make_unique<TTracked>(1)), EListError);
  }
  // A constructor argument reserves capacity without adding elements.
  TOwnedObjectList<TTracked> reserved(10);
  EXPECT_EQ(reserved.Capacity(), 10);
  EXPECT_EQ(reserved.Count(), 0);
}

TEST_F(OwnedObjectList, CursorForwardAndInverse) {
  TOwnedObjectList<TTracked> list;
  Fill(list, 4);
  struct Case {
    int start;
    bool inverse;
    std::vector<int> walk;
  } cases[] = {
      {0, false, {0, 1, 2, 3}}, {2, false, {2, 3}}, {0, true, {3, 2, 1, 0}},
      {2, true, {2, 1, 0}},     {4, false, {}},     {7, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + (c.inverse ? " inverse" : ""));
    list.NextReset(c.start, c.inverse);
    std::vector<int> walk;
    // Each Next call overwrites index with the next one and returns false once the walk ends; a
    // start at or past the count walks nothing in either direction.
    int index = -1;
    while (list.Next(index)) walk.push_back(index);
    EXPECT_EQ(walk, c.walk);
  }
  list.NextReset(0, true);
  list.Clear();  // forward again
  Fill(list, 2);
  int index = -1;
  ASSERT_TRUE(list.Next(index));
  EXPECT_EQ(index, 0);
  ASSERT_TRUE(list.Next(index));
  EXPECT_EQ(index, 1);
}

}  // namespace
}  // namespace orv
