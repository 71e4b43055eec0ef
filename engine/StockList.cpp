/*
 * Turns the held positions into the next portfolio's positions. DefaultUpdate follows each
 * holding's NextRank link to its slot in the new portfolio, while CustomUpdate merges holdings and
 * picks on memory index through InnerJoin. Both clear ToClose and refill it with the holdings that
 * leave. Kept positions carry their shares, prices and accruals into the new slot, and new picks
 * start unopened with N = 0.
 */
#include "engine/StockList.h"

namespace orv {

namespace {

TStockData NewPosition(const TPortfolioItem& APick) {
  TStockData s;
  s.IDmem = APick.idMem;
  s.Rank = APick.Rank;
  return s;
}

}  // namespace

int TStockList::Add(const TPortfolioItem& APortfolioItem) {
  return Add(NewPosition(APortfolioItem));
}

void TStockList::Assign(const TPortfolio& AList) {
  Clear();
  for (const TPortfolioItem& p : AList) {
    TStockData s = NewPosition(p);
    s.NextRank = p.NextRank;
    Add(s);
  }
}

int TStockList::CustomCount() const {
  int n = 0;
  for (const TStockData& s : *this)
    if (s.N != 0) ++n;
  return n;
}

void TStockList::InnerJoin(TStockList& AList, TPortfolio& APortfolio, TStockList& ToClose) {
  // With no holdings every pick is new; with no picks every holding closes.
  if (AList.Count() == 0) {
    for (const TPortfolioItem& p : APortfolio) Add(p);
    return;
  }
  if (APortfolio.Count() == 0) {
    ToClose.Add(AList);
    return;
  }
  AList.OrderByMemory();
  APortfolio.SortByMemory(ASC);
  const TStockData* held = AList.begin();
  const TStockData* const heldEnd = AList.end();
  const TPortfolioItem* pick = APortfolio.begin();
  const TPortfolioItem* const pickEnd = APortfolio.end();
  // Both lists are in ascending memory order, so the smaller index of the two is the one the other
  // list lacks.
  while (held != heldEnd && pick != pickEnd) {
    if (held->IDmem == pick->idMem) {
      TStockData kept = *held;
      kept.Rank = pick->Rank;
      Add(kept);
      ++held;
      ++pick;
    } else if (held->IDmem > pick->idMem) {
      Add(*pick++);
    } else {
      ToClose.Add(*held++);
    }
  }
  for (; held != heldEnd; ++held) ToClose.Add(*held);
  for (; pick != pickEnd; ++pick) Add(*pick);
}

void TStockList::CustomUpdate(const TPortfolio& AList, TStockList& ToClose) {
  // Both inputs are merged as sorted copies: the stored portfolio stays in
  // rank order and may be read by other back-test threads at the same time.
  TStockList held(FHedged);
  held.TRecordList<TStockData>::Assign(*this);
  TPortfolio picks;
  picks.TRecordList<TPortfolioItem>::Assign(AList);
  ToClose.Clear();
  Clear();
  if (FHedged) {
    // The second half of each list is its short side: with 5 picks, 2 are long and 3 short. The
    // short halves are merged first, then the long ones.
    const int heldHalf = held.Count() / 2;
    const int pickHalf = picks.Count() / 2;
    TStockList heldShort(true);
    for (int i = heldHalf; i < held.Count(); ++i) heldShort.Add(held[i]);
    TPortfolio picksShort;
    for (int i = pickHalf; i < picks.Count(); ++i) picksShort.Add(picks[i]);
    InnerJoin(heldShort, picksShort, ToClose);
    held.SetCount(heldHalf);
    picks.SetCount(pickHalf);
  }
  InnerJoin(held, picks, ToClose);
  // InnerJoin appended in memory order, so the list is put back in rank order.
  OrderByRank();
}

void TStockList::DefaultUpdate(const TPortfolio& AList, TStockList& ToClose) {
  ToClose.Clear();
  TStockList kept(FHedged);
  for (const TStockData& s : *this) {
    // A negative link means the holding is not in the next portfolio.
    if (s.NextRank < 0)
      ToClose.Add(s);
    else
      kept.Add(s);
  }
  Assign(AList);
  const int count = Count();
  // A short rank r >= h (the first short rank) sits behind the long half.
  int half = count, firstShort = count;
  if (FHedged && count > 0) {
    half = count / 2;
    firstShort = half < count ? (*this)[half].Rank : count;
  }
  for (const TStockData& s : kept) {
    const int rank = s.NextRank;
    // Example: 6 stocks ranked 0, 1, 2, 10, 11, 12 give half 3 and first short rank 10, so a link
    // to rank 11 lands at position 11 + 3 - 10 = 4. Unhedged, half and firstShort both equal
    // count, so a link must be below count.
    const int pos = rank < firstShort ? rank : rank + half - firstShort;
    if (pos < 0 || pos >= count) throw EStockListUpdate();
    TStockData* target = GetPItem(pos);
    // When this throws, ToClose is already filled and the list already holds the new picks.
    if (target->IDmem != s.IDmem) throw EStockListUpdate();
    TStockData moved = s;
    moved.Rank = target->Rank;
    // The position takes the slot's rank and link but keeps its own shares and prices.
    moved.NextRank = target->NextRank;
    *target = moved;
  }
}

}  // namespace orv
