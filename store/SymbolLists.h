// Symbol lists: plain symbols (watch-list contents, files of one symbol per
// line) and symbols with their company name, industry and exchange.
#pragma once

#include <cstdint>
#include <string>

#include "core/RecordSortList.h"
#include "store/Symbol.h"

namespace orv {

int SortCompareSymbol(const TSymbol& A, const TSymbol& B);

class TSymbolSortList : public TRecordSortList<TSymbol> {
 public:
  TSymbolSortList() : TRecordSortList<TSymbol>(SortCompareSymbol) {}
  // Clears, then adds every non-empty line of at most ten characters (longer
  // lines are skipped). False when the file cannot be read.
  bool LoadFromFile(const std::string& AFileName);
  // Walks the list with its cursor; false at the end.
  bool NextSymbol(TSymbol& ASymbol);
};

struct TSymbolInfo {
  TSymbol Symbol;
  std::string Name;
  std::int16_t idIndustry = 0;
  std::int16_t idExchange = 0;
};

int SortCompareSymbolInfo(const TSymbolInfo& A, const TSymbolInfo& B);

class TSymbolInfoList : public TRecordSortList<TSymbolInfo> {
 public:
  TSymbolInfoList() : TRecordSortList<TSymbolInfo>(SortCompareSymbolInfo) {}
};

class TSQLiteUniTable;

// Appends every remaining row of a cursor over (Symbol, Name, idIndustry,
// Exchange) to AList.
void AddSymbolInfos(TSQLiteUniTable& ARows, TSymbolInfoList& AList);

}  // namespace orv
