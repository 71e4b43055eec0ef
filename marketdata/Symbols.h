// TSymbols: a symbol as the database's provider spells it. Yahoo writes the
// indexes "^GSPC" / "^DJI" and share classes with "-" (BRK-B); CSI and the
// other sources write "SPX-I" / "DJIA-I" and share classes with "." (BRK.B).
#pragma once

#include <string>
#include <vector>

#include "core/Provider.h"
#include "core/Symbol.h"
#include "store/SymbolLists.h"

namespace orv {

class TSymbols {
 public:
  // In place; false when the result is empty.
  static bool Verify(TSymbol& ASymbol, TProvider AProvider);
  // The provider spelling of a text.
  static std::string Verify(const std::string& ASymbol, TProvider AProvider);
  // Every symbol of the list in place.
  static void Verify(TSymbolSortList& AList, TProvider AProvider);
  // Every entry in place; entries that become empty are dropped.
  static void Verify(std::vector<std::string>& AList, TProvider AProvider);
};

}  // namespace orv
