// The lists a back test moves stocks through: the watch list as memory
// indexes, one week's candidates, the weekly portfolio of picks, and the list
// of weekly portfolios linked to the portfolio one holding period later.
//
// All sorting is the record sort lists' own quicksort, so equal keys keep
// whatever order it leaves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/OwnedObjectList.h"
#include "core/RecordSortList.h"
#include "core/SortOrder.h"
#include "engine/SymbolClasses.h"  // TWatchList

namespace orv {

// Memory index of a stock in the loaded quotes, and a position in a portfolio.
using TMemID = std::int16_t;
using TRank = std::int16_t;

// Rank in the low half, memory index in the high half.
inline std::uint32_t MakeMemoryRank(TRank ARank, TMemID AIDmem) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(AIDmem)) << 16) |
         static_cast<std::uint16_t>(ARank);
}

// ---------------------------------------------------------------- candidates

struct TMemoryRankValue {
  TRank Rank = -1;
  TMemID idMem = -1;
  double Value = 0;  // what the candidate was last screened or ranked by

  std::uint32_t MemoryRank() const { return MakeMemoryRank(Rank, idMem); }
};

inline int SortCompareMRVvalue(const TMemoryRankValue& A, const TMemoryRankValue& B) {
  return (A.Value > B.Value) - (A.Value < B.Value);
}
inline int SortCompareMRVmemory(const TMemoryRankValue& A, const TMemoryRankValue& B) {
  return (A.idMem > B.idMem) - (A.idMem < B.idMem);
}

class TMemoryRankValueList : public TRecordSortList<TMemoryRankValue> {
 public:
  TMemoryRankValueList() : TRecordSortList<TMemoryRankValue>(&SortCompareMRVvalue) {}

  using TRecordSortList<TMemoryRankValue>::Add;
  // A candidate whose rank and value the caller sets later.
  int Add(TMemID AIDmem) { return Add(TMemoryRankValue{-1, AIDmem, 0}); }
  // The watch list's indexes below AMemoryLimit; AList must be sorted ascending.
  void Copy(const TWatchList& AList, int AMemoryLimit);

  void SortByValue(TSortOrder ASortOrder) { Sort(&SortCompareMRVvalue, ASortOrder); }
  // The same list as SortByValue followed by Cut(ACount), found without
  // sorting the whole list when the first ACount values are unique (no value
  // among them equals another or the best one left out); with ties the whole
  // list is sorted, so equal values end where the quicksort leaves them.
  void SortByValueAndCut(TSortOrder ASortOrder, int ACount);
  void SortByMemory(TSortOrder ASortOrder) { Sort(&SortCompareMRVmemory, ASortOrder); }

  TRank GetRank(int Index) const { return (*this)[Index].Rank; }
  void SetRank(int Index, TRank AValue) { GetPItem(Index)->Rank = AValue; }

  // Keeps, in order, the candidates for which AKeep (which may set the
  // candidate's value) answers true. The list then counts as unsorted.
  template <typename Pred>
  void Filter(Pred AKeep) {
    TMemoryRankValue* items = begin();
    int kept = 0;
    for (int i = 0; i < FCount; ++i) {
      TMemoryRankValue c = items[i];
      if (AKeep(c)) items[kept++] = c;
    }
    DropTail(kept);
    FSort.Order = soNONE;
  }
  // Keeps the first ACount candidates.
  void Cut(int ACount) {
    if (ACount < FCount) DropTail(ACount < 0 ? 0 : ACount);
  }

 private:
  bool SelectUnique(TSortOrder ASortOrder, int ACount);

  std::vector<TMemoryRankValue> FScratch;
};

// ---------------------------------------------------------------- portfolio

struct TPortfolioItem {
  TRank NextRank = -1;  // rank one holding period later, -1 when not picked then
  TRank Rank = -1;
  TMemID idMem = -1;

  std::uint32_t MemoryRank() const { return MakeMemoryRank(Rank, idMem); }
};

inline int SortCompareMRmemory(const TPortfolioItem& A, const TPortfolioItem& B) {
  return int(A.idMem) - int(B.idMem);
}

class TPortfolio : public TRecordSortList<TPortfolioItem> {
 public:
  TPortfolio() : TRecordSortList<TPortfolioItem>(&SortCompareMRmemory) {}

  // One pick per candidate, in the candidates' order, not linked.
  void Assign(const TMemoryRankValueList& AList);
  using TRecordSortList<TPortfolioItem>::Assign;
  // Sorts both portfolios by memory index and sets, for every stock in both,
  // this pick's NextRank to its rank in ANext. Answers the number of such stocks.
  int InnerJoin(TPortfolio& ANext);

  void SortByMemory(TSortOrder ASortOrder) { Sort(&SortCompareMRmemory, ASortOrder); }
  void SetRank(int Index, TRank AValue) { GetPItem(Index)->Rank = AValue; }
  void SetNextRank(int Index, TRank AValue) { GetPItem(Index)->NextRank = AValue; }
};

// One portfolio per week. A stored portfolio is in rank order; the short half
// of a long-short portfolio follows the long half and starts at HedgedRank.
class TPortfolioList : public TOwnedObjectList<TPortfolio> {
 public:
  void Initialize(int AFirstWeek, int ALastWeek, int AHedgedRank);
  void Clear() override;

  int FirstWeek() const { return FFirstWeek; }
  int LastWeek() const { return FFirstWeek + Count() - 1; }
  int HedgedRank() const { return FHedgedRank; }
  // The portfolio of a week, or nullptr outside the list.
  const TPortfolio* Week(int AWeek) const;

  // Writes the NextRank of every pick of a previous portfolio (and its short
  // half) back into the stored portfolio at Index.
  void Update(int Index, const TPortfolio& APortfolio, const TPortfolio* AHedgedPortfolio);

 private:
  int FFirstWeek = 0;
  int FHedgedRank = 0;
};

// A stored portfolio split into its long half (Normal) and, for long-short
// trades, its short half (Hedged), each sorted by memory index.
class THedgedPortfolio {
 public:
  explicit THedgedPortfolio(bool AHedged);

  void Assign(const TPortfolio& APortfolio, int AIndex);

  int PFListIndex() const { return FPFListIndex; }
  TPortfolio& Normal() { return FNormal; }
  TPortfolio* Hedged() { return FHedged.get(); }

 private:
  int FPFListIndex = -1;
  TPortfolio FNormal;
  std::unique_ptr<TPortfolio> FHedged;
};

// Links every weekly portfolio with the one a holding period later.
class TPortfolioFinalize {
 public:
  // AHoldingPeriod 32767 stands for holding for ever.
  TPortfolioFinalize(TPortfolioList& AList, int AHoldingPeriod, bool AHedged);

  // False when AStartIndex is not a portfolio of the list.
  bool Update(int AStartIndex);

  int HoldingPeriods() const { return FHoldingPeriods; }
  int TotalStocks() const { return FTotalStocks; }
  int ClosedPositions() const { return FClosedPositions; }

 private:
  TPortfolioList& FList;
  int FHoldingPeriod;
  THedgedPortfolio FBuffer[2];
  int FHoldingPeriods = 0;
  int FTotalStocks = 0;
  int FClosedPositions = 0;
};

}  // namespace orv
