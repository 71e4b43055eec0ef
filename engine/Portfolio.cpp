/*
 * Builds and post-processes weekly portfolios. TMemoryRankValueList takes the watch-list memory
 * indices below a limit and cuts them by value to the first ACount, either through a checked
 * partial selection or through a full sort. TPortfolioFinalize walks a TPortfolioList in
 * holding-period steps and pairs each portfolio with the next one through two alternating
 * THedgedPortfolio buffers. InnerJoin writes each stock's rank in the next portfolio back as
 * NextRank, and TPortfolioList::Update stores those ranks, while the finalizer counts the stocks,
 * the holding periods and the closed positions.
 */
#include "engine/Portfolio.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orv {

void TMemoryRankValueList::Copy(const TWatchList& AList, int AMemoryLimit) {
  Clear();
  // The watch list is ascending, so the first index at the limit ends the run.
  const TMemID* first = AList.begin();
  const int n = static_cast<int>(
      std::find_if(first, AList.end(), [AMemoryLimit](TMemID id) { return id >= AMemoryLimit; }) -
      first);
  // The capacity only grows here and is never shrunk.
  if (n > Capacity()) SetCapacity(n);
  SetCount(n);
  TMemoryRankValue* items = begin();
  for (int i = 0; i < n; ++i) items[i] = TMemoryRankValue{-1, first[i], 0};
  // Marks the list unsorted, so SortByValueAndCut cannot treat the fresh copy as already ordered.
  FSort.Order = soNONE;
  NextReset();
}

void TMemoryRankValueList::SortByValueAndCut(TSortOrder ASortOrder, int ACount) {
  if (ACount < 0) ACount = 0;
  const bool sorted = FSort.Order == ASortOrder && FSort.LastCompare == &SortCompareMRVvalue;
  // The full sort and cut runs when the list is already in this order, when the cut keeps every
  // item, or when SelectUnique declines.
  if (sorted || ACount >= FCount || !SelectUnique(ASortOrder, ACount)) {
    SortByValue(ASortOrder);
    Cut(ACount);
  }
}

// The shortcut is taken only when the first ACount values are strictly ordered and strictly ahead
// of the next one, so it keeps exactly what the full sort and cut would, with no ties whose order
// the quicksort decides.
bool TMemoryRankValueList::SelectUnique(TSortOrder ASortOrder, int ACount) {
  // The quicksort's order: ascending for ASC, descending for any other.
  const bool ascending = ASortOrder == ASC;
  auto before = [ascending](const TMemoryRankValue& A, const TMemoryRankValue& B) {
    return ascending ? A.Value < B.Value : A.Value > B.Value;
  };
  // NaN has no order: the quicksort decides.
  for (const TMemoryRankValue& c : *this)
    if (std::isnan(c.Value)) return false;
  FScratch.assign(begin(), end());
  // The callers reach this only with ACount below the count, so kth points at a real item.
  const auto kth = FScratch.begin() + ACount;
  std::nth_element(FScratch.begin(), kth, FScratch.end(), before);
  std::sort(FScratch.begin(), kth, before);
  for (int i = 1; i < ACount; ++i)
    if (!before(FScratch[i - 1], FScratch[i])) return false;
  // With descending values 5, 4, 4 and ACount 2, 5 comes before 4, but 4 is not before the third
  // 4, so the tie at the cut is handed back to the quicksort.
  if (ACount > 0 && !before(FScratch[ACount - 1], *kth)) return false;
  std::copy(FScratch.begin(), kth, begin());
  DropTail(ACount);
  // Recording the order lets a later call with the same order recognise the list as sorted.
  FSort.Sign = ascending ? 1 : -1;
  FSort.Order = ASortOrder;
  FSort.LastCompare = &SortCompareMRVvalue;
  return true;
}

void TPortfolio::Assign(const TMemoryRankValueList& AList) {
  Clear();
  SetCapacity(std::max(Capacity(), AList.Count()));
  for (const TMemoryRankValue& c : AList) Add(TPortfolioItem{-1, c.Rank, c.idMem});
}

int TPortfolio::InnerJoin(TPortfolio& ANext) {
  // An empty side joins nothing and is left unsorted.
  if (Count() == 0 || ANext.Count() == 0) return 0;
  // Both sides are sorted by memory index so that a single merge walk finds the matches; ids
  // {1,3,5} and {3,4,5} join 3 and 5, giving 2.
  SortByMemory(ASC);
  ANext.SortByMemory(ASC);
  TPortfolioItem* a = begin();
  const TPortfolioItem* b = ANext.begin();
  TPortfolioItem* const aEnd = end();
  const TPortfolioItem* const bEnd = ANext.end();
  int joined = 0;
  while (a != aEnd && b != bEnd) {
    if (a->idMem < b->idMem) {
      ++a;
    } else if (a->idMem > b->idMem) {
      ++b;
    } else {
      a->NextRank = b->Rank;
      ++joined;
      ++a;
      ++b;
    }
  }
  return joined;
}

// The list grows week by week as the portfolios are added; the last week
// follows from the count.
void TPortfolioList::Initialize(int AFirstWeek, int /*ALastWeek*/, int AHedgedRank) {
  Clear();
  FFirstWeek = AFirstWeek;
  FHedgedRank = AHedgedRank;
}

void TPortfolioList::Clear() {
  TOwnedObjectList<TPortfolio>::Clear();
  FFirstWeek = 0;
  FHedgedRank = 0;
}

const TPortfolio* TPortfolioList::Week(int AWeek) const {
  const int index = AWeek - FFirstWeek;
  if (index < 0 || index >= Count()) return nullptr;
  return Items(index);
}

void TPortfolioList::Update(int Index, const TPortfolio& APortfolio,
                            const TPortfolio* AHedgedPortfolio) {
  TPortfolio* stored = Items(Index);
  if (!stored) return;
  for (const TPortfolioItem& p : APortfolio) stored->SetNextRank(p.Rank, p.NextRank);
  if (!AHedgedPortfolio) return;
  // Hedged ranks are shifted by APortfolio.Count() - FHedgedRank before the lookup; 4 normal items
  // with HedgedRank 5 lower every hedged rank by one.
  const int shift = APortfolio.Count() - FHedgedRank;
  for (const TPortfolioItem& p : *AHedgedPortfolio) stored->SetNextRank(p.Rank + shift, p.NextRank);
}

THedgedPortfolio::THedgedPortfolio(bool AHedged) {
  if (AHedged) FHedged = std::make_unique<TPortfolio>();
}

void THedgedPortfolio::Assign(const TPortfolio& APortfolio, int AIndex) {
  FPFListIndex = AIndex;
  FNormal.Clear();
  const int n = APortfolio.Count();
  const TPortfolioItem* items = APortfolio.begin();
  auto copy = [items](TPortfolio& ATarget, int AFrom, int ATo) {
    for (int i = AFrom; i < ATo; ++i) {
      TPortfolioItem p = items[i];
      // NextRank is cleared so that only a match in InnerJoin sets it.
      p.NextRank = -1;
      ATarget.Add(p);
    }
    ATarget.SortByMemory(ASC);
  };
  if (FHedged) {
    // The first half goes to the normal side and the second half to the hedged side, so 10 items
    // split into 0..4 and 5..9.
    const int half = n / 2;
    FHedged->Clear();
    copy(FNormal, 0, half);
    copy(*FHedged, half, 2 * half);
  } else {
    copy(FNormal, 0, n);
  }
}

TPortfolioFinalize::TPortfolioFinalize(TPortfolioList& AList, int AHoldingPeriod, bool AHedged)
    : FList(AList),
      FHoldingPeriod(AHoldingPeriod < 1 ? 1 : AHoldingPeriod),
      FBuffer{THedgedPortfolio(AHedged), THedgedPortfolio(AHedged)} {}

bool TPortfolioFinalize::Update(int AStartIndex) {
  // The counters are reset even when the start index is refused.
  FHoldingPeriods = 0;
  FTotalStocks = 0;
  FClosedPositions = 0;
  const int count = FList.Count();
  if (AStartIndex < 0 || AStartIndex >= count) return false;
  THedgedPortfolio* previous = &FBuffer[0];
  THedgedPortfolio* current = &FBuffer[1];
  previous->Assign(*FList[AStartIndex], AStartIndex);
  // Long: the holding period may be 32767 ("hold"); no overflow below INT_MAX.
  for (long long index = static_cast<long long>(AStartIndex) + FHoldingPeriod; index < count;
       index += FHoldingPeriod) {
    current->Assign(*FList[static_cast<int>(index)], static_cast<int>(index));
    int stocks = previous->Normal().Count();
    int joined = previous->Normal().InnerJoin(current->Normal());
    if (previous->Hedged()) {
      stocks += previous->Hedged()->Count();
      joined += previous->Hedged()->InnerJoin(*current->Hedged());
    }
    // The previous portfolio's next ranks are written into the stored list before the swap lets
    // its buffer be reused.
    FList.Update(previous->PFListIndex(), previous->Normal(), previous->Hedged());
    ++FHoldingPeriods;
    FTotalStocks += stocks;
    // A position closes when its stock is missing from the next portfolio: 20 stocks with 15
    // joined close 5.
    FClosedPositions += stocks - joined;
    // The current buffer becomes the previous one, and the next Assign overwrites the old
    // previous.
    std::swap(previous, current);
  }
  return true;
}

}  // namespace orv
