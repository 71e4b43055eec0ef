// The two maps between symbols and memory indexes of the loaded quotes:
// symbol -> idMem (sorted by symbol, binary search) and idMem -> symbol.
#pragma once

#include <cstdint>

#include "core/RecordList.h"
#include "core/RecordSortList.h"
#include "store/Symbol.h"

namespace orv {

// A stock's memory index: its position in the company histories ordered by
// history start. -1 stands for "not loaded".
using TMemID = std::int16_t;

struct TMemoryLookup {
  TMemID idMem = -1;
  TSymbol Symbol;
};

int SortCompareMemoryLookup(const TMemoryLookup& A, const TMemoryLookup& B);

// Stocks ordered by symbol (locale-aware, case-sensitive) once sorted ascending.
class TMemoryLookupList : public TRecordSortList<TMemoryLookup> {
 public:
  TMemoryLookupList() : TRecordSortList<TMemoryLookup>(SortCompareMemoryLookup) {}
  // Binary search; the list must be sorted ascending. False when not found.
  bool Find(const TSymbol& ASymbol, TMemID& AidMem) const;
  using TRecordSortList<TMemoryLookup>::Find;
};

// Symbols indexed by memory index (item i is the stock with idMem i).
class TSymbolLookupList : public TRecordList<TSymbol> {
 public:
  // The symbol of AidMem; empty for an index outside the list.
  TSymbol SymbolOf(int AidMem) const {
    return AidMem >= 0 && AidMem < Count() ? (*this)[AidMem] : TSymbol();
  }
};

}  // namespace orv
