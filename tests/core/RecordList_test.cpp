/*
 * Checks TRecordList, a value-holding list whose indexes start at a settable offset, once for a
 * trivially copyable record and once for one with a heap string. Index checks, the shared Next
 * cursor, growth and capacity rules, insert and delete by position, appending lists including the
 * list itself, and Assign are covered; the last test drains one list from eight threads through
 * Next and expects each index handed out once.
 */
#include "core/RecordList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

// Asserts that Fn throws EListError with exactly AMessage.
template <typename Fn>
void ExpectListError(Fn&& AFn, const std::string& AMessage) {
  // Any other exception type escapes the try and fails the test.
  try {
    AFn();
    ADD_FAILURE() << "no exception, expected: " << AMessage;
  } catch (const EListError& e) {
    EXPECT_EQ(e.what(), AMessage);
  }
}

// A record like the program's weekly quotes: trivially copyable.
struct TPlain {
  int Key = 0;
  double Value = 0;
};
// A record with a managed field (company names): exercises construction and
// destruction of slots, which the sanitizer build checks.
struct TManaged {
  int Key = 0;
  std::string Name;
};

// The primary template is only declared; each record type used by the typed tests needs its own
// specialisation.
template <typename T>
T Make(int AKey);
template <>
TPlain Make<TPlain>(int AKey) {
  return {AKey, AKey * 0.5};
}
template <>
TManaged Make<TManaged>(int AKey) {
  return {AKey, "company name long enough to live on the heap #" + std::to_string(AKey)};
}

// Walks the list with range-for, so keys come out by position regardless of the offset.
template <typename T>
std::vector<int> Keys(const TRecordList<T>& AList) {
  std::vector<int> keys;
  for (const T& e : AList) keys.push_back(e.Key);
  return keys;
}

template <typename T>
class RecordListTyped : public ::testing::Test {};
using ElementTypes = ::testing::Types<TPlain, TManaged>;
TYPED_TEST_SUITE(RecordListTyped, ElementTypes);

TYPED_TEST(RecordListTyped, OffsetIndexesAndCursor) {
  TRecordList<TypeParam> list;
  // With offset 1000 the three added elements have indexes 1000 to 1002.
  list.SetOffset(1000);
  for (int k : {10, 11, 12}) list.Add(Make<TypeParam>(k));
  EXPECT_EQ(list.Items(1000).Key, 10);
  EXPECT_EQ(list.GetPItem(1002)->Key, 12);
  EXPECT_EQ(list.AddressOf(1001), list.GetPItem(1001));
  // Both neighbours of the valid range fail, and so do -1 and 0, which would be valid positions
  // without the offset; the message quotes the index as passed.
  for (int bad : {999, 1003, -1, 0}) {
    SCOPED_TRACE(bad);
    const std::string msg = "Index out of bounds at " + std::to_string(bad);
    ExpectListError([&] { list.Items(bad); }, msg);
    ExpectListError([&] { list.GetPItem(bad); }, msg);
    ExpectListError([&] { list.AddressOf(bad); }, msg);
    ExpectListError([&] { list.SetItem(bad, Make<TypeParam>(1)); }, msg);
  }
  int index = -1;
  std::vector<int> got;
  while (list.Next(index)) got.push_back(index);
  EXPECT_EQ(got, (std::vector<int>{1000, 1001, 1002}));
  // After the end, Next leaves the cursor at the count, so an element added later is still
  // visited: Add returns 1003 and the next Next yields it.
  EXPECT_FALSE(list.Next(index));
  EXPECT_EQ(list.Add(Make<TypeParam>(13)), 1003);
  ASSERT_TRUE(list.Next(index));  // the cursor stayed at the count
  EXPECT_EQ(index, 1003);
  // NextReset takes a position, not an index: position 1 gives index 1001.
  list.NextReset(1);
  ASSERT_TRUE(list.Next(index));
  EXPECT_EQ(index, 1001);
  list.SetItem(1001, Make<TypeParam>(99));
  EXPECT_EQ(list[1001].Key, 99);
}

TYPED_TEST(RecordListTyped, GrowthRule) {
  TRecordList<TypeParam> list;
  std::vector<int> capacities;
  for (int i = 0; i < 95; ++i) {
    list.Add(Make<TypeParam>(i));
    if (capacities.empty() || capacities.back() != list.Capacity())
      capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
  list.Add(Make<TypeParam>(95));
  // Adding the 96th element at capacity 95 grows by a quarter: 95 + 23 = 118.
  EXPECT_EQ(list.Capacity(), 95 + 95 / 4);
  for (int i = 0; i < 96; ++i) ASSERT_EQ(list.Items(i).Key, i);
}

TYPED_TEST(RecordListTyped, InsertDeletePositions) {
  struct Case {
    const char* op;
    int pos;
    bool ok;
    std::vector<int> keys;
  } cases[] = {
      {"insert", 0, true, {9, 1, 2, 3}}, {"insert", 1, true, {1, 9, 2, 3}},
      {"insert", 3, true, {1, 2, 3, 9}}, {"insert", 4, false, {1, 2, 3}},
      {"insert", -1, false, {1, 2, 3}},  {"delete", 0, true, {2, 3}},
      {"delete", 2, true, {1, 2}},       {"delete", 3, false, {1, 2, 3}},
      {"delete", -1, false, {1, 2, 3}},  {"fast", 0, true, {3, 2}},
      {"fast", 2, true, {1, 2}},         {"fast", 3, false, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.pos));
    TRecordList<TypeParam> list;
    list.SetOffset(50);  // positions, not list indexes
    for (int k : {1, 2, 3}) list.Add(Make<TypeParam>(k));
    const std::string op = c.op;
    // Insert, Delete and DeleteFast take positions from 0 and return false, leaving the list
    // unchanged, when the position is out of range; Insert accepts Count to append. DeleteFast
    // moves the last element into the hole, so deleting position 0 of 1, 2, 3 gives 3, 2.
    const bool ok = op == "insert"   ? list.Insert(c.pos, Make<TypeParam>(9))
                    : op == "delete" ? list.Delete(c.pos)
                                     : list.DeleteFast(c.pos);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(Keys(list), c.keys);
  }
}

TYPED_TEST(RecordListTyped, InsertGrowsAFullListEvenForABadPosition) {
  TRecordList<TypeParam> list;
  for (int k = 0; k < 4; ++k) list.Add(Make<TypeParam>(k));
  ASSERT_EQ(list.Capacity(), 4);
  // The full list grows from 4 to 8 before the position is checked, so a failed Insert still
  // leaves the larger capacity.
  EXPECT_FALSE(list.Insert(10, Make<TypeParam>(9)));
  EXPECT_EQ(list.Capacity(), 8);
  EXPECT_EQ(list.Count(), 4);
}

TYPED_TEST(RecordListTyped, CapacityCountAndShrink) {
  TRecordList<TypeParam> list;
  for (int k = 0; k < 5; ++k) list.Add(Make<TypeParam>(k));
  // After five adds the capacity is 8; a capacity below the count throws and changes neither count
  // nor capacity.
  ExpectListError([&] { list.SetCapacity(2); }, "Data loss with new capacity = 2");
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Capacity(), 8);
  list.SetCapacity(5);
  EXPECT_EQ(list.Capacity(), 5);
  EXPECT_EQ(Keys(list), (std::vector<int>{0, 1, 2, 3, 4}));

  // A smaller count keeps the elements; growing back shows them again.
  list.SetCount(2);
  // Lowering the count keeps old elements in their slots, so raising it within capacity shows keys
  // 2 and 3 again rather than fresh records.
  list.SetCount(4);
  EXPECT_EQ(Keys(list), (std::vector<int>{0, 1, 2, 3}));
  // Beyond the capacity: exactly the new count, new slots value-initialised.
  list.SetCount(7);
  // Going past capacity 5 sets it to exactly 7; slot 4 still holds its old element and slots 5 and
  // 6 are default records.
  EXPECT_EQ(list.Capacity(), 7);
  EXPECT_EQ(Keys(list), (std::vector<int>{0, 1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(list.Items(6).Key, TypeParam().Key);

  list.Shrink(3);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Capacity(), 3);
  // Shrink to a capacity at or above the count only sets the capacity, below it cuts the count
  // too, and without an argument it trims to the count.
  list.Shrink(6);  // a larger capacity keeps the count
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Capacity(), 6);
  list.Shrink();
  EXPECT_EQ(list.Capacity(), 3);
  ExpectListError([&] { list.SetCount(-1); }, "Index out of bounds at -1");
  ExpectListError([&] { list.Shrink(-1); }, "Data loss with new capacity = -1");

  list.SetOffset(7);
  // Clear resets the offset to 0 but keeps the allocated capacity.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Offset(), 0);
  EXPECT_EQ(list.Capacity(), 3);
}

TYPED_TEST(RecordListTyped, AddListAssignAndAliasing) {
  TRecordList<TypeParam> a, b;
  for (int k : {1, 2, 3}) a.Add(Make<TypeParam>(k));
  for (int k : {7, 8}) b.Add(Make<TypeParam>(k));
  a.SetOffset(10);
  // Appending returns the index of the first appended element: offset 10 plus old count 3 gives
  // 13, and the capacity becomes exactly 3 + 2.
  EXPECT_EQ(a.Add(b), 13);
  EXPECT_EQ(a.Capacity(), 5);  // exactly the sum
  EXPECT_EQ(a.Add(a), 15);     // appending itself
  EXPECT_EQ(Keys(a), (std::vector<int>{1, 2, 3, 7, 8, 1, 2, 3, 7, 8}));

  int index = 0;
  a.Next(index);
  // Assign copies count, offset and capacity and resets b's cursor, so index 10, which a.Next
  // already handed out, is handed out again by b.
  b.Assign(a);
  EXPECT_EQ(b.Count(), 10);
  EXPECT_EQ(b.Offset(), 10);
  EXPECT_EQ(b.Capacity(), a.Capacity());
  EXPECT_EQ(Keys(b), Keys(a));
  ASSERT_TRUE(b.Next(index));
  EXPECT_EQ(index, 10);  // the cursor restarted

  // Adding an element of the list itself while the list must grow.
  TRecordList<TypeParam> c;
  for (int k = 0; k < 4; ++k) c.Add(Make<TypeParam>(k));
  // c is full at capacity 4, so the element referenced by c[2] must be copied before the storage
  // moves.
  c.Add(c[2]);
  // Inserting c[3] at the front shifts it, so its value must be taken before the shift for key 3
  // to land first.
  EXPECT_TRUE(c.Insert(0, c[3]));
  EXPECT_EQ(Keys(c), (std::vector<int>{3, 0, 1, 2, 3, 2}));
  if constexpr (std::is_same_v<TypeParam, TManaged>) {
    // For the string record the copied name must survive the reallocation intact.
    EXPECT_EQ(c[4].Name, Make<TManaged>(3).Name);
  }
}

// Eight threads share the list's single cursor, so each Next must hand out a distinct index;
// values equal positions, so list[index] picks the counter for that position.
TEST(RecordList, ThreadsDrainingOneListGetEveryIndexOnce) {
  constexpr int kCount = 200000, kOffset = -500, kThreads = 8;
  TRecordList<int> list;
  list.SetOffset(kOffset);
  // Reserving the full capacity first keeps the adds from reallocating.
  list.SetCapacity(kCount);
  for (int i = 0; i < kCount; ++i) list.Add(i);
  // The second round checks that NextReset rewinds the cursor after a full drain.
  for (int round = 0; round < 2; ++round) {
    list.NextReset();
    std::vector<std::atomic<int>> seen(kCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        int index = 0;
        while (list.Next(index)) seen[static_cast<std::size_t>(list[index])].fetch_add(1);
      });
    for (auto& t : threads) t.join();
    int wrong = 0;
    for (auto& s : seen) wrong += s.load() != 1;
    EXPECT_EQ(wrong, 0) << "round " << round;
  }
}

}  // namespace
}  // namespace orv
