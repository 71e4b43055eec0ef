// The stocks a simulated account holds, and the two ways of turning them into
// the next portfolio while separating the positions to close.
#pragma once

#include <stdexcept>

#include "engine/Portfolio.h"
#include "engine/Quotes.h"  // TShareData

namespace orv {

// A held position; N is zero for one that was never opened.
struct TStockData {
  TMemID IDmem = -1;
  TRank Rank = -1;
  TRank NextRank = -1;
  double InitialPrice = 0;
  double CurrentPrice = 0;
  TShareData Quotes{nullptr, nullptr};
  double N = 0;               // number of shares, negative when short
  double HPDividend = 0;      // dividends since last opened or re-sized
  double HPShortLoanFee = 0;  // borrowing fees since opened

  bool IsValid(TTradingDays ADay) const { return Quotes[ADay] != nullptr; }
};

inline int SortCompareShares(const TStockData& A, const TStockData& B) {
  return int(A.IDmem) - int(B.IDmem);
}
inline int SortCompareStocklistMemory(const TStockData& A, const TStockData& B) {
  return int(A.IDmem) - int(B.IDmem);
}
inline int SortCompareStocklistRank(const TStockData& A, const TStockData& B) {
  return int(A.Rank) - int(B.Rank);
}

// Raised when the next-rank links do not fit the new portfolio.
class EStockListUpdate : public std::logic_error {
 public:
  EStockListUpdate() : std::logic_error("TStocklist.Update error!") {}
};

class TStockList : public TRecordSortList<TStockData> {
 public:
  explicit TStockList(bool AHedged = false)
      : TRecordSortList<TStockData>(&SortCompareShares), FHedged(AHedged) {}

  bool IsHedged() const { return FHedged; }

  using TRecordSortList<TStockData>::Add;
  // A new, unopened position for the pick.
  int Add(const TPortfolioItem& APortfolioItem);
  // One unopened position per pick, links included.
  void Assign(const TPortfolio& AList);
  using TRecordSortList<TStockData>::Assign;

  // Positions that hold shares.
  int CustomCount() const;
  void OrderByMemory() { Sort(&SortCompareStocklistMemory, ASC); }
  void OrderByRank() { Sort(&SortCompareStocklistRank, ASC); }

  // Merges the holdings AList with APortfolio into this list (appending):
  // common stocks keep their position with the new rank, new picks are
  // appended unopened, holdings not picked go to ToClose. Sorts both inputs
  // by memory index.
  void InnerJoin(TStockList& AList, TPortfolio& APortfolio, TStockList& ToClose);

  // Rebalancing onto APortfolio, the portfolio one holding period after the
  // one the holdings came from: uses the next-rank links (EStockListUpdate
  // when they do not fit).
  void DefaultUpdate(const TPortfolio& AList, TStockList& ToClose);
  // Rebalancing onto any portfolio by merging on memory indexes; a long-short
  // list merges its long and short halves separately.
  void CustomUpdate(const TPortfolio& AList, TStockList& ToClose);

 private:
  bool FHedged;
};

using TStocklistUpdateProcedure = void (TStockList::*)(const TPortfolio&, TStockList&);

}  // namespace orv
