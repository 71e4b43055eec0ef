// One symbol's collection status and history period (the CompanyHistory
// table's row), and the list of them.
#pragma once

#include "core/RecordSortList.h"
#include "core/TradeDate.h"
#include "store/Symbol.h"

namespace orv {

enum TYahooStatus : int { ysOK = 0, ysNotActive = 1, ysNoData = 2 };

struct TCompanyHistory {
  TSymbol Symbol;
  TYahooStatus Status = ysNoData;
  TTradeDate DateStart;
  TTradeDate DateEnd;

  void Clear() { *this = TCompanyHistory(); }
};

enum TCompanyOrderType : int { coNone = 0, coSymbol = 1, coHistoryStart = 2 };

int SortCompareHistorySymbol(const TCompanyHistory& A, const TCompanyHistory& B);
int SortCompareHistoryStart(const TCompanyHistory& A, const TCompanyHistory& B);

class TCompanyHistoryList : public TRecordSortList<TCompanyHistory> {
 public:
  TCompanyHistoryList() : TRecordSortList<TCompanyHistory>(SortCompareHistorySymbol) {}
  // Ascending by symbol or by history start; coNone leaves the order alone.
  void Sort(TCompanyOrderType AOrderBy);
  using TRecordSortList<TCompanyHistory>::Sort;
};

}  // namespace orv
