/*
 * Tests how TStockList combines held positions with a new rank-ordered portfolio into the
 * positions held next and the positions to close. Positions carry a rank, a memory index, a share
 * number N and a link NextRank to their rank in the next portfolio. InnerJoin merges by memory
 * index. CustomUpdate merges by memory index but returns rank order, handling each half separately
 * in a hedged list. DefaultUpdate follows the links and throws EStockListUpdate when one does not
 * fit.
 */
#include "engine/StockList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace orv {
namespace {

struct TPick {
  int Rank, Mem, NextRank = -1;
};
struct THeld {
  int Rank, Mem;
  double N;
  int NextRank = -1;
};

// TPortfolioItem takes next rank, rank and memory index in that order, so the TPick fields are
// rearranged.
std::unique_ptr<TPortfolio> MakePortfolio(const std::vector<TPick>& APicks) {
  auto p = std::make_unique<TPortfolio>();
  for (const TPick& x : APicks)
    p->Add(TPortfolioItem{TRank(x.NextRank), TRank(x.Rank), TMemID(x.Mem)});
  return p;
}

// InitialPrice is 10 + memory index, so a test can check that a position's other data moves with
// it.
void Fill(TStockList& AList, const std::vector<THeld>& AHeld) {
  AList.Clear();
  for (const THeld& h : AHeld) {
    TStockData s;
    s.IDmem = TMemID(h.Mem);
    s.Rank = TRank(h.Rank);
    s.NextRank = TRank(h.NextRank);
    s.N = h.N;
    s.InitialPrice = 10 + h.Mem;
    AList.Add(s);
  }
}

// (rank, mem, N) of every position in list order.
std::vector<std::tuple<int, int, double>> Contents(const TStockList& AList) {
  std::vector<std::tuple<int, int, double>> out;
  for (const TStockData& s : AList) out.emplace_back(s.Rank, s.IDmem, s.N);
  return out;
}

using TContents = std::vector<std::tuple<int, int, double>>;

TEST(StockList, AddAndAssignGiveUnopenedPositions) {
  TStockList list;
  // Add takes the rank and memory index from the item but leaves the link at -1, while Assign
  // below copies the links.
  list.Add(TPortfolioItem{5, 2, 7});
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].NextRank, -1);
  EXPECT_EQ(list[0].Rank, 2);
  EXPECT_EQ(list[0].IDmem, 7);
  EXPECT_EQ(list[0].N, 0);
  EXPECT_FALSE(list[0].IsValid(LTDoW));
  EXPECT_FALSE(list[0].IsValid(FTDoW));
  list.Assign(*MakePortfolio({{0, 9, 1}, {1, 4, -1}}));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].IDmem, 9);
  EXPECT_EQ(list[0].NextRank, 1);
  EXPECT_EQ(list[1].NextRank, -1);
  // CustomCount rises to 1 once one position gets a share number.
  EXPECT_EQ(list.CustomCount(), 0);
  list.GetPItem(1)->N = -3;
  EXPECT_EQ(list.CustomCount(), 1);
}

TEST(StockList, InnerJoinKeepsRepeatedStocksAndClosesTheRest) {
  struct TCase {
    const char* Name;
    std::vector<THeld> Held;
    std::vector<TPick> Picks;
    TContents Result;  // in merge order (ascending memory index)
    std::vector<int> Closed;
  };
  // In the mixed case, held 1, 4, 9 meet picks 4, 6, 0. Stock 4 keeps N 4, stocks 6 and 0 open at
  // 0, the result runs 0, 4, 6 by memory index, and 1 and 9 are closed in held order.
  const std::vector<TCase> cases{
      {"all repeated", {{0, 5, 10}, {1, 2, 20}}, {{0, 2}, {1, 5}}, {{0, 2, 20}, {1, 5, 10}}, {}},
      {"empty portfolio", {{0, 5, 10}, {1, 2, 20}}, {}, {}, {5, 2}},
      {"no holdings", {}, {{0, 8}, {1, 3}}, {{0, 8, 0}, {1, 3, 0}}, {}},
      {"mixed",
       {{0, 1, 1}, {1, 4, 4}, {2, 9, 9}},
       {{0, 4}, {1, 6}, {2, 0}},
       {{2, 0, 0}, {0, 4, 4}, {1, 6, 0}},
       {1, 9}},
  };
  for (const TCase& c : cases) {
    TStockList held, result, toClose;
    Fill(held, c.Held);
    auto picks = MakePortfolio(c.Picks);
    result.InnerJoin(held, *picks, toClose);
    EXPECT_EQ(Contents(result), c.Result) << c.Name;
    std::vector<int> closed;
    for (const TStockData& s : toClose) closed.push_back(s.IDmem);
    EXPECT_EQ(closed, c.Closed) << c.Name;
  }
}

TEST(StockList, CustomUpdateKeepsAmountsAndOrdersByRank) {
  TStockList list;
  Fill(list, {{0, 5, 10}, {1, 2, 20}, {2, 7, 30}});
  const auto next = MakePortfolio({{0, 7}, {1, 1}, {2, 5}});
  TStockList toClose;
  toClose.Add(TPortfolioItem{-1, 0, 99});  // stale content must go
  // The stale entry shows that toClose is emptied before the unpicked held stock (mem 2) is added.
  list.CustomUpdate(*next, toClose);
  EXPECT_EQ(Contents(list), (TContents{{0, 7, 30}, {1, 1, 0}, {2, 5, 10}}));
  EXPECT_EQ(list[0].InitialPrice, 17);
  ASSERT_EQ(toClose.Count(), 1);
  EXPECT_EQ(toClose[0].IDmem, 2);
  // The portfolio itself stays in rank order.
  EXPECT_EQ((*next)[0].idMem, 7);
  EXPECT_EQ((*next)[1].idMem, 1);
}

// A stock that moves from the long half to the short half is closed as a long
// position and opened again as a short one.
TEST(StockList, CustomUpdateMergesHedgedHalvesSeparately) {
  TStockList list(true);
  Fill(list, {{0, 1, 10}, {1, 2, 5}, {2, 3, -3}, {3, 4, -4}});
  const auto next = MakePortfolio({{0, 2}, {1, 5}, {2, 1}, {3, 4}});
  TStockList toClose;
  // Mem 1 moves from long rank 0 to short rank 2, so its long N 10 is closed and it reopens at 0,
  // while mem 2 and mem 4 keep theirs.
  list.CustomUpdate(*next, toClose);
  EXPECT_EQ(Contents(list), (TContents{{0, 2, 5}, {1, 5, 0}, {2, 1, 0}, {3, 4, -4}}));
  TContents closed = Contents(toClose);
  std::sort(closed.begin(), closed.end());
  EXPECT_EQ(closed, (TContents{{0, 1, 10}, {2, 3, -3}}));
}

TEST(StockList, DefaultUpdateFollowsTheLinks) {
  TStockList list;
  // Held stocks 5 and 2 are picked again at ranks 2 and 0; 7 is dropped.
  Fill(list, {{0, 5, 10, 2}, {1, 7, 20, -1}, {2, 2, 30, 0}});
  const auto next = MakePortfolio({{0, 2, 1}, {1, 8, -1}, {2, 5, -1}});
  TStockList toClose;
  // Each held position goes to the rank its link names: mem 2 (N 30) to rank 0 and mem 5 (N 10) to
  // rank 2, while rank 1 opens mem 8 at 0.
  list.DefaultUpdate(*next, toClose);
  EXPECT_EQ(Contents(list), (TContents{{0, 2, 30}, {1, 8, 0}, {2, 5, 10}}));
  EXPECT_EQ(list[0].NextRank, 1);  // the new portfolio's link
  EXPECT_EQ(list[2].NextRank, -1);
  ASSERT_EQ(toClose.Count(), 1);
  EXPECT_EQ(toClose[0].IDmem, 7);
}

// Long-short with short ranks from 3 but only two long picks: short rank 4
// sits at position 3.
TEST(StockList, DefaultUpdateMapsShortRanksBehindTheLongHalf) {
  TStockList list(true);
  Fill(list, {{0, 1, 10, 1}, {3, 2, -5, 4}});
  const auto next = MakePortfolio({{0, 6}, {1, 1}, {3, 7}, {4, 2}});
  TStockList toClose;
  // Held rank 3 links to rank 4, the second short slot, so it lands at position 3 with N -5.
  list.DefaultUpdate(*next, toClose);
  EXPECT_EQ(Contents(list), (TContents{{0, 6, 0}, {1, 1, 10}, {3, 7, 0}, {4, 2, -5}}));
  EXPECT_EQ(toClose.Count(), 0);
}

TEST(StockList, DefaultUpdateRaisesOnLinksThatDoNotFit) {
  struct TCase {
    const char* Name;
    bool Hedged;
    std::vector<THeld> Held;
    std::vector<TPick> Picks;
  };
  // Each link fails in its own way: rank 1 holds another stock, rank 3 lies beyond two picks, rank
  // 0 points into an empty portfolio, and short rank 5 lies beyond the hedged portfolio.
  const std::vector<TCase> cases{
      {"other stock at the rank", false, {{0, 5, 10, 1}}, {{0, 5}, {1, 6}}},
      {"rank beyond the portfolio", false, {{0, 5, 10, 3}}, {{0, 5}, {1, 6}}},
      {"empty portfolio", false, {{0, 5, 10, 0}}, {}},
      {"short rank beyond", true, {{2, 5, -1, 5}}, {{0, 1}, {2, 5}}},
  };
  for (const TCase& c : cases) {
    TStockList list(c.Hedged), toClose;
    Fill(list, c.Held);
    try {
      list.DefaultUpdate(*MakePortfolio(c.Picks), toClose);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EStockListUpdate& e) {
      EXPECT_EQ(std::string(e.what()), "TStocklist.Update error!") << c.Name;
    }
  }
}

}  // namespace
}  // namespace orv
