/*
 * Checks TRecordSortList and its integer form TIntegerList: binary search by Find on an ascending
 * list, the recorded sort state that lets a repeated Sort skip its work, which operations keep or
 * drop that state, where the unstable quicksort leaves equal keys, agreement with std::sort,
 * extreme integers, and RemoveDuplicates, Top and Bottom.
 */
#include "core/RecordSortList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/IntegerList.h"

namespace orv {
namespace {

struct TTagged {
  int Key = 0;
  char Tag = ' ';
};

// Counts compare calls so a test can tell whether Sort did any work; it is reset before each
// measured sort.
int gCompares = 0;
int CompareKey(const TTagged& a, const TTagged& b) {
  ++gCompares;
  return a.Key - b.Key;
}
int CompareKeyToo(const TTagged& a, const TTagged& b) {
  ++gCompares;
  // Orders like CompareKey but is a different function, so the list sees another compare.
  return (a.Key > b.Key) - (a.Key < b.Key);
}

// Runs AOp and returns the EListError message, or an empty string when nothing is thrown.
template <typename T>
std::string Message(TRecordSortList<T>& AList, void (*AOp)(TRecordSortList<T>&)) {
  try {
    AOp(AList);
  } catch (const EListError& e) {
    return e.what();
  }
  return "";
}

std::vector<int> Values(const TRecordList<int>& AList) { return {AList.begin(), AList.end()}; }

// An integer list holding AValues in this order.
struct TInts : TIntegerList {
  // Builds the list by Add in the given order, leaving it unsorted.
  TInts(std::initializer_list<int> AValues) {
    for (int v : AValues) Add(v);
  }
};

TEST(RecordSortList, FindNeedsAnAscendingList) {
  TIntegerList list;
  list.SetOffset(100);
  for (int v : {5, 3, 9, 1}) list.Add(v);
  int index = -1;
  auto find = [&](int v) { return list.Find(v, index); };
  try {
    find(3);
    FAIL();
  } catch (const EListError& e) {
    // The list was never sorted, so Find refuses instead of searching; in these cases the trailing
    // digit is 0 for an unsorted list and 2 after Sort(DESC).
    EXPECT_STREQ(e.what(), "Sorted list required! 0");
  }
  list.Sort(ASC);
  ASSERT_TRUE(find(3));
  EXPECT_EQ(index, 101);  // a list index: offset + position
  ASSERT_TRUE(find(9));
  EXPECT_EQ(index, 103);
  // Misses inside the range and on either side return false.
  EXPECT_FALSE(find(4));
  EXPECT_FALSE(find(0));
  EXPECT_FALSE(find(10));
  list.Add(7);
  // Add forgets the order, so Find refuses again even though the sorted values are untouched.
  EXPECT_THROW(find(3), EListError);
  list.Sort(DESC);
  try {
    find(3);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "Sorted list required! 2");
  }

  TInts one({42});
  one.Sort(ASC);
  EXPECT_TRUE(one.Find(42, index));
  EXPECT_EQ(index, 0);
  // An empty sorted list finds nothing and does not throw.
  TIntegerList empty;
  empty.Sort(ASC);
  EXPECT_FALSE(empty.Find(42, index));
}

TEST(RecordSortList, RecordedStateSavesRepeatedSorts) {
  TRecordSortList<TTagged> list(&CompareKey);
  for (int k : {4, 2, 7, 1, 9}) list.Add({k, 'x'});
  gCompares = 0;
  list.Sort(DESC);
  EXPECT_GT(gCompares, 0);
  gCompares = 0;
  list.Sort(DESC);
  // Sort with the stored compare and the recorded order does no compares.
  list.Sort(&CompareKey, DESC);
  EXPECT_EQ(gCompares, 0);
  // A different compare function counts as a new sort even for the same order.
  list.Sort(&CompareKeyToo, DESC);  // another compare: sorted again
  EXPECT_GT(gCompares, 0);
  gCompares = 0;
  list.Sort(DESC);  // the order matches, whatever compare made it
  EXPECT_EQ(gCompares, 0);
  // The state keeps the compare last used and the sign, -1 for DESC.
  EXPECT_EQ(list.SortState().LastCompare, &CompareKeyToo);
  EXPECT_EQ(list.SortState().Sign, -1);

  // Built without a compare, so sorting needs one passed in; passing nullptr fails the same way.
  TRecordSortList<TTagged> noNative;
  noNative.Add({1, 'a'});
  EXPECT_EQ(Message<TTagged>(noNative, [](auto& l) { l.Sort(DESC); }),
            "Compare function not defined: 2");
  EXPECT_EQ(Message<TTagged>(noNative, [](auto& l) { l.Sort(nullptr, ASC); }),
            "Compare function not defined: 1");
}

// Each operation runs on the sorted list 1, 2, 3: Add, appending, DeleteFast and Clear reset the
// recorded order, Insert, Delete, SetItem and SetCount keep ASC, and Top leaves the list
// descending.
TEST(RecordSortList, OperationsThatForgetOrKeepTheOrder) {
  struct Case {
    const char* name;
    void (*op)(TIntegerList&);
    TSortOrder after;
  } cases[] = {
      {"Add", [](TIntegerList& l) { l.Add(0); }, soNONE},
      {"AddList", [](TIntegerList& l) { l.Add(TInts{1}); }, soNONE},
      {"DeleteFast", [](TIntegerList& l) { l.DeleteFast(0); }, soNONE},
      {"Clear", [](TIntegerList& l) { l.Clear(); }, soNONE},
      {"Insert", [](TIntegerList& l) { l.Insert(0, -5); }, ASC},
      {"Delete", [](TIntegerList& l) { l.Delete(0); }, ASC},
      {"SetItem", [](TIntegerList& l) { l.SetItem(0, -5); }, ASC},
      {"SetCount", [](TIntegerList& l) { l.SetCount(1); }, ASC},
      {"Top", [](TIntegerList& l) { l.Top(2); }, DESC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TInts list({3, 1, 2});
    list.Sort(ASC);
    c.op(list);
    EXPECT_EQ(list.Order(), c.after);
  }

  TInts src({3, 1, 2});
  src.Sort(DESC);
  TIntegerList copy;
  // Assign from another sort list copies its recorded order and sign; from a plain record list it
  // leaves the order unset.
  copy.Assign(src);
  EXPECT_EQ(copy.Order(), DESC);
  EXPECT_EQ(copy.SortState().Sign, -1);
  TRecordList<int> plain;
  plain.Add(1);
  copy.Assign(plain);
  EXPECT_EQ(copy.Order(), soNONE);
}

// The quicksort is not stable; later steps rely on where it leaves equal keys.
TEST(RecordSortList, EqualKeysEndWhereThisQuicksortLeavesThem) {
  struct Case {
    TSortOrder order;
    const char* tags;
  } cases[] = {{ASC, "dgbaecf"}, {DESC, "fecagbd"}};
  for (const auto& c : cases) {
    TRecordSortList<TTagged> list(&CompareKey);
    const TTagged input[] = {{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {2, 'e'}, {3, 'f'}, {1, 'g'}};
    for (const auto& e : input) list.Add(e);
    list.Sort(c.order);
    std::string tags;
    for (const auto& e : list) tags += e.Tag;
    EXPECT_EQ(tags, c.tags);
  }
}

TEST(RecordSortList, SortsLikeStdSort) {
  // A fixed seed keeps the random inputs the same on every run.
  std::mt19937 rng(7);
  for (int n : {0, 1, 2, 3, 10, 100, 5000}) {
    // A range of 3 gives only the values -1, 0 and 1.
    for (int range : {3, 1000000}) {  // many duplicates and nearly none
      std::vector<int> values(static_cast<std::size_t>(n));
      for (int& v : values) v = static_cast<int>(rng() % static_cast<unsigned>(range)) - range / 2;
      TIntegerList list;
      for (int v : values) list.Add(v);
      list.Sort(ASC);
      std::sort(values.begin(), values.end());
      EXPECT_EQ(Values(list), values) << n << " " << range;
      list.Sort(DESC);
      std::reverse(values.begin(), values.end());
      EXPECT_EQ(Values(list), values) << n << " " << range;
    }
  }
  // Already sorted, reversed and constant inputs.
  for (auto gen : {+[](int i) { return i; }, +[](int i) { return -i; }, +[](int) { return 5; }}) {
    TIntegerList list;
    for (int i = 0; i < 20000; ++i) list.Add(gen(i));
    list.Sort(ASC);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  }
}

TEST(RecordSortList, ExtremeIntegersCompareWithoutOverflow) {
  // Keys near both ends of int would overflow a subtraction compare, so TIntegerList's own compare
  // must still order them.
  TInts list({INT_MAX, INT_MIN, 0, -1, INT_MAX - 1, INT_MIN + 1});
  list.Sort(ASC);
  EXPECT_EQ(Values(list), (std::vector<int>{INT_MIN, INT_MIN + 1, -1, 0, INT_MAX - 1, INT_MAX}));
  int index = -1;
  EXPECT_TRUE(list.Find(INT_MIN, index));
  EXPECT_EQ(index, 0);
}

TEST(RecordSortList, TopBottomAndDuplicates) {
  TInts list({3, 1, 3, 2, 1});
  // RemoveDuplicates sorts ascending, keeps one of each value and trims the capacity to the count.
  list.RemoveDuplicates();
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.Capacity(), 3);
  EXPECT_EQ(list.Order(), ASC);

  TInts same({4, 4, 4});
  same.RemoveDuplicates();
  EXPECT_EQ(Values(same), (std::vector<int>{4}));
  TInts single({4});
  single.RemoveDuplicates();  // fewer than two: untouched, not even sorted
  EXPECT_EQ(single.Order(), soNONE);

  TRecordSortList<TTagged> tagged;
  for (int k : {2, 1, 2}) tagged.Add({k, 'x'});
  // Duplicates are judged by the passed compare: the two keys 2 become one.
  tagged.RemoveDuplicates(&CompareKey);
  EXPECT_EQ(tagged.Count(), 2);

  TInts top({5, 9, 1, 7, 3});
  // Top keeps the n largest in descending order and Bottom the n smallest in ascending order; n
  // may be 0 but not above the count.
  top.Top(2);
  EXPECT_EQ(Values(top), (std::vector<int>{9, 7}));
  TInts bottom({5, 9, 1, 7, 3});
  bottom.Bottom(3);
  EXPECT_EQ(Values(bottom), (std::vector<int>{1, 3, 5}));
  bottom.Bottom(0);
  EXPECT_EQ(bottom.Count(), 0);
  TRecordSortList<TTagged> byCompare;
  for (int k : {5, 9, 1}) byCompare.Add({k, 'x'});
  byCompare.Top(&CompareKey, 1);
  EXPECT_EQ(byCompare[0].Key, 9);
  // top now holds two elements, so asking for three throws with that count.
  EXPECT_EQ(Message<int>(top, [](auto& l) { l.Top(3); }), "Index out of bounds at 3");
}

}  // namespace
}  // namespace orv
