/*
 * Unit tests for the portfolio containers: rank-value lists that are copied, sorted, cut and
 * rank-packed, portfolios that are assigned and inner-joined, the per-week portfolio list, and the
 * finalize step that links each week's picks to a later week. Small portfolios are built from
 * (rank, idMem) pairs by MakePortfolio, and NextRanks reads each item's NextRank back in stored
 * order. Most checks therefore compare vectors of links, where -1 means unlinked. Each test builds
 * its own objects, so no state is shared between tests.
 */
#include "engine/Portfolio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace orv {
namespace {

// (rank, idMem) per pick, in stored order.
using TPicks = std::vector<std::pair<int, int>>;

// Each item gets -1 as its first field, which NextRanks reads back as unlinked.
std::unique_ptr<TPortfolio> MakePortfolio(const TPicks& APicks) {
  auto p = std::make_unique<TPortfolio>();
  for (auto [rank, mem] : APicks)
    p->Add(TPortfolioItem{-1, static_cast<TRank>(rank), static_cast<TMemID>(mem)});
  return p;
}

std::vector<int> NextRanks(const TPortfolio& APortfolio) {
  std::vector<int> out;
  for (const TPortfolioItem& p : APortfolio) out.push_back(p.NextRank);
  return out;
}

TEST(MemoryRankValueList, CopyKeepsTheIndexesBelowTheLimit) {
  TWatchList watch;
  // After the ascending sort the watch list reads 3, 7, 9, 12.
  for (int id : {12, 3, 9, 7}) watch.Add(static_cast<TMemID>(id));
  watch.Sort(ASC);
  const std::vector<std::pair<int, std::vector<int>>> cases{
      {2, {}}, {3, {}}, {4, {3}}, {10, {3, 7, 9}}, {1000, {3, 7, 9, 12}}};
  TMemoryRankValueList list;
  for (const auto& [limit, expected] : cases) {
    // Stock 99 is added before every copy, so a Copy that appended instead of replacing would show
    // 99 in the result.
    list.Add(TMemID(99));  // stale content must go
    list.Copy(watch, limit);
    std::vector<int> got;
    for (const TMemoryRankValue& c : list) got.push_back(c.idMem);
    EXPECT_EQ(got, expected) << "limit " << limit;
  }
}

TEST(MemoryRankValueList, SortsByValueAndMemoryBothWays) {
  TMemoryRankValueList list;
  const std::vector<std::pair<int, double>> data{{5, 0.3}, {2, -0.1}, {9, 0.7}, {4, 0.0}};
  for (auto [mem, value] : data) list.GetPItem(list.Add(TMemID(mem)))->Value = value;
  auto mems = [&] {
    std::vector<int> out;
    for (const TMemoryRankValue& c : list) out.push_back(c.idMem);
    return out;
  };
  list.SortByValue(ASC);
  EXPECT_EQ(mems(), (std::vector<int>{2, 4, 5, 9}));
  list.SortByValue(DESC);
  EXPECT_EQ(mems(), (std::vector<int>{9, 5, 4, 2}));
  // A second compare on the same order must still sort.
  list.SortByMemory(DESC);
  EXPECT_EQ(mems(), (std::vector<int>{9, 5, 4, 2}));
  list.SortByMemory(ASC);
  EXPECT_EQ(mems(), (std::vector<int>{2, 4, 5, 9}));
  // SetRank takes an index shifted by Offset(), while GetRank takes the plain position; after the
  // ascending memory sort, position 1 holds stock 4.
  list.SetRank(list.Offset() + 1, 7);
  EXPECT_EQ(list.GetRank(1), 7);
  // The memory index sits in the high 16 bits and the rank in the low 16 bits: (4 << 16) | 7 =
  // 262151.
  EXPECT_EQ(list[1].MemoryRank(), (4u << 16) | 7u);
}

// The shortcut must leave exactly what sorting the whole list and cutting
// leaves, ties included: lists of distinct values, of few values, with NaN.
TEST(MemoryRankValueList, SortByValueAndCutEqualsSortThenCut) {
  // A fixed seed makes any failing round reproducible.
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(rng() % 60);
    // Kind 0 gives nearly distinct values (a random 32-bit number times 2^-20); kinds 1 and 2 draw
    // from 0 to 4, so ties are common; kind 2 also makes about one value in twenty NaN.
    const int kind = round % 3;
    TMemoryRankValueList full, quick;
    for (int i = 0; i < n; ++i) {
      double v =
          kind == 0 ? std::ldexp(static_cast<double>(rng()), -20) : static_cast<double>(rng() % 5);
      if (kind == 2 && rng() % 20 == 0) v = std::nan("");
      for (TMemoryRankValueList* l : {&full, &quick}) l->GetPItem(l->Add(TMemID(i)))->Value = v;
    }
    const TSortOrder order = round % 2 ? ASC : DESC;
    // k runs from 0 to n + 1, so both an empty cut and one longer than the list are tested.
    const int k = static_cast<int>(rng() % (n + 2));
    full.SortByValue(order);
    full.Cut(k);
    quick.SortByValueAndCut(order, k);
    std::vector<int> a, b;
    for (const TMemoryRankValue& c : full) a.push_back(c.idMem);
    for (const TMemoryRankValue& c : quick) b.push_back(c.idMem);
    ASSERT_EQ(a, b) << "round " << round << " n " << n << " k " << k;
    // The result counts as sorted: a repeated sort changes nothing.
    quick.SortByValue(order);
    b.clear();
    for (const TMemoryRankValue& c : quick) b.push_back(c.idMem);
    EXPECT_EQ(a, b);
  }
}

TEST(Portfolio, AssignCopiesRankAndMemoryUnlinked) {
  TMemoryRankValueList list;
  for (int mem : {8, 3, 5}) list.Add(TMemID(mem));
  for (int i = 0; i < list.Count(); ++i) list.SetRank(i, TRank(i));
  TPortfolio p;
  // This item must be dropped by Assign, which leaves exactly three items.
  p.Add(TPortfolioItem{4, 4, 4});
  p.Assign(list);
  ASSERT_EQ(p.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p[i].Rank, i);
    EXPECT_EQ(p[i].idMem, list[i].idMem);
    EXPECT_EQ(p[i].NextRank, -1);
  }
}

TEST(Portfolio, InnerJoinLinksCommonStocksOnly) {
  struct TCase {
    TPicks Previous, Next;
    int Joined;
    std::vector<int> NextRanksByMemory;  // of Previous, ascending memory index
  };
  // In the second case stocks 5 and 9 are common; in memory order 2, 5, 9, stock 2 stays unlinked,
  // 5 takes its rank 2 in Next and 9 takes rank 0.
  const std::vector<TCase> cases{
      {{{0, 1}, {1, 2}}, {{0, 3}, {1, 4}}, 0, {-1, -1}},  // nothing in common
      {{{0, 5}, {1, 2}, {2, 9}}, {{0, 9}, {1, 7}, {2, 5}}, 2, {-1, 2, 0}},
      {{{0, 5}}, {}, 0, {-1}},
      {{}, {{0, 5}}, 0, {}},
  };
  for (const TCase& c : cases) {
    auto prev = MakePortfolio(c.Previous);
    auto next = MakePortfolio(c.Next);
    EXPECT_EQ(prev->InnerJoin(*next), c.Joined);
    prev->SortByMemory(ASC);
    EXPECT_EQ(NextRanks(*prev), c.NextRanksByMemory);
  }
}

TEST(PortfolioList, WeeksAndWriteBack) {
  TPortfolioList list;
  // The arguments are the first week, 102 and a hedged rank of 3; with only two portfolios stored,
  // LastWeek is 101 and Week(102) is null.
  list.Initialize(100, 102, 3);
  list.Add(MakePortfolio({{0, 10}, {1, 11}, {3, 12}, {4, 13}}));
  list.Add(MakePortfolio({}));
  EXPECT_EQ(list.FirstWeek(), 100);
  EXPECT_EQ(list.LastWeek(), 101);
  EXPECT_EQ(list.HedgedRank(), 3);
  EXPECT_EQ(list.Week(99), nullptr);
  EXPECT_EQ(list.Week(102), nullptr);
  ASSERT_NE(list.Week(101), nullptr);
  // Two long picks, short ranks from 3: short rank 4 sits at position 3.
  auto normal2 = MakePortfolio({{0, 10}, {1, 11}});
  normal2->SetNextRank(1, 6);
  auto hedged = MakePortfolio({{4, 13}});
  hedged->SetNextRank(0, 9);
  // Write-back: the long links go to positions 0 and 1, and the hedged item (short rank 4) goes to
  // position 3, giving -1, 6, -1, 9.
  list.Update(0, *normal2, hedged.get());
  EXPECT_EQ(NextRanks(*list[0]), (std::vector<int>{-1, 6, -1, 9}));
  list.Clear();
  EXPECT_EQ(list.FirstWeek(), 0);
  EXPECT_EQ(list.HedgedRank(), 0);
  EXPECT_EQ(list.Count(), 0);
}

// Six weekly portfolios of 3 picks, linked every 2 weeks.
TEST(PortfolioFinalize, LinksEachWeekToOneHoldingPeriodLater) {
  TPortfolioList list;
  list.Initialize(0, 5, 3);
  const std::vector<TPicks> weeks{{{0, 1}, {1, 2}, {2, 3}}, {{0, 4}, {1, 5}, {2, 6}},
                                  {{0, 3}, {1, 1}, {2, 7}}, {{0, 6}, {1, 8}, {2, 9}},
                                  {{0, 9}, {1, 3}, {2, 1}}, {{0, 2}, {1, 5}, {2, 4}}};
  for (const TPicks& w : weeks) list.Add(MakePortfolio(w));
  // A holding period of 2 without hedging, so Update(s) links weeks s, s + 2, s + 4 in turn.
  TPortfolioFinalize finalize(list, 2, false);
  EXPECT_TRUE(finalize.Update(0));
  EXPECT_EQ(finalize.HoldingPeriods(), 2);
  EXPECT_EQ(finalize.TotalStocks(), 6);
  // Week 0 joins week 2 on stocks 1 and 3, and week 2 joins week 4 on the same two, so the six
  // positions leave 2 open, 2 open and 2 closed.
  EXPECT_EQ(finalize.ClosedPositions(), 6 - 2 - 2);
  EXPECT_TRUE(finalize.Update(1));
  // Week 1 joins week 3 only on stock 6 and week 3 shares nothing with week 5, so 5 positions
  // close; the links from Update(0) stay in place.
  EXPECT_EQ(finalize.ClosedPositions(), 6 - 1 - 0);
  const std::vector<std::vector<int>> expected{{1, -1, 0},   {-1, -1, 0},  {1, 2, -1},
                                               {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(NextRanks(*list[i]), expected[i]) << i;
  // A start week outside 0 to 5 is rejected.
  EXPECT_FALSE(finalize.Update(6));
  EXPECT_FALSE(finalize.Update(-1));
}

TEST(PortfolioFinalize, HoldForEverLinksNothing) {
  TPortfolioList list;
  list.Initialize(0, 2, 2);
  for (int i = 0; i < 3; ++i) list.Add(MakePortfolio({{0, 1}, {1, 2}}));
  // A period of 32767 counts as holding for ever: zero holding periods and no links.
  TPortfolioFinalize finalize(list, 32767, false);
  EXPECT_TRUE(finalize.Update(0));
  EXPECT_EQ(finalize.HoldingPeriods(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextRanks(*list[i]), (std::vector<int>{-1, -1}));
}

// Long-short, 6 picks (short ranks from 3), only 2 long and 2 short picks:
// a stock moving from the long half to the short half is not linked.
TEST(PortfolioFinalize, HedgedHalvesAreLinkedSeparately) {
  TPortfolioList list;
  list.Initialize(0, 1, 3);
  list.Add(MakePortfolio({{0, 10}, {1, 11}, {3, 12}, {4, 13}}));
  list.Add(MakePortfolio({{0, 11}, {1, 14}, {3, 13}, {4, 10}}));
  TPortfolioFinalize finalize(list, 1, true);
  EXPECT_TRUE(finalize.Update(0));
  // Long 11 moves to rank 0 and short 13 moves to rank 3, while 10 goes from long to short and
  // stays unlinked; two of the four positions are joined, so two close.
  EXPECT_EQ(NextRanks(*list[0]), (std::vector<int>{-1, 0, -1, 3}));
  EXPECT_EQ(finalize.TotalStocks(), 4);
  EXPECT_EQ(finalize.ClosedPositions(), 2);
  // The stored order (rank order) is untouched.
  EXPECT_EQ((*list[0])[2].idMem, 12);
}

}  // namespace
}  // namespace orv
