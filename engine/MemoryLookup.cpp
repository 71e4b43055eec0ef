/*
 * Orders lookup records by symbol, and finds a symbol's idMem by building a key record and
 * binary-searching for it.
 */
#include "engine/MemoryLookup.h"

namespace orv {

int SortCompareMemoryLookup(const TMemoryLookup& A, const TMemoryLookup& B) {
  return CompareSymbols(A.Symbol, B.Symbol);
}

bool TMemoryLookupList::Find(const TSymbol& ASymbol, TMemID& AidMem) const {
  TMemoryLookup key;
  key.Symbol = ASymbol;
  int index = 0;
  // An empty list returns false before the base search runs; AidMem is written only when the
  // symbol is found.
  if (Count() == 0 || !Find(key, index)) return false;
  AidMem = (*this)[index].idMem;
  return true;
}

}  // namespace orv
