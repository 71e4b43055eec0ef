/*
 * Orders a list of symbol history rows either by symbol or by the first day of history, each with
 * its own compare function. The list's constructor sets the symbol compare as its default.
 */
#include "store/CompanyHistory.h"

namespace orv {

int SortCompareHistorySymbol(const TCompanyHistory& A, const TCompanyHistory& B) {
  return CompareSymbols(A.Symbol, B.Symbol);
}

int SortCompareHistoryStart(const TCompanyHistory& A, const TCompanyHistory& B) {
  return A.DateStart - B.DateStart;
}

void TCompanyHistoryList::Sort(TCompanyOrderType AOrderBy) {
  switch (AOrderBy) {
    case coSymbol:
      Sort(SortCompareHistorySymbol, ASC);
      break;
    case coHistoryStart:
      Sort(SortCompareHistoryStart, ASC);
      break;
    // No sort is done, and the rows keep whatever order they already have.
    case coNone:
      break;
  }
}

}  // namespace orv
