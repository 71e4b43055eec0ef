// TWatchlistImport: the symbols a watch-list text file (one symbol per line)
// contributes, in the database provider's spelling. Shared by the Watchlists
// tab and the command line so both keep the same lines.
#pragma once

#include <string>
#include <vector>

#include "core/Provider.h"
#include "store/SymbolLists.h"

namespace orv {

class TPMDatabase;

class TWatchlistImport {
 public:
  // The file name without folder and extension: the proposed watch-list name.
  static std::string ProposedName(const std::string& APath);
  // Whether a trimmed line can be a symbol: 1 to 10 characters of letters,
  // digits and the marks providers use (". - ^ / = _ &").
  static bool IsSymbolText(const std::string& ALine);
  // Blanks, tabs and CR trimmed from both ends.
  static std::string Trimmed(const std::string& AText);
  // The symbols of a text: trimmed lines that can be symbols, in the
  // provider's spelling, sorted, each once (BRK.B and BRK-B become one).
  // ADropped, when given, receives the trimmed non-blank lines that are no
  // symbol, in file order.
  static int Parse(const std::string& AText, TProvider AProvider, TSymbolSortList& ASymbols,
                   std::vector<std::string>* ADropped = nullptr);
  // Parse over a file; false (with AError) when it cannot be read.
  static bool LoadFile(const std::string& APath, TProvider AProvider, TSymbolSortList& ASymbols,
                       std::string& AError, std::vector<std::string>* ADropped = nullptr);
  // "2 lines are not symbols: A\"B, IBM;DROP" ("1 line is not a symbol: ..."),
  // for the lines Parse dropped; empty when it dropped none. Control
  // characters show as "?", long lines and long lists are cut short.
  static std::string DroppedText(const std::vector<std::string>& ADropped);
  // Why a watch list cannot be stored under AName ("" when it can): an empty
  // name or the built-in general list's name would store nothing.
  static std::string NameError(const std::string& AName);
  // Stores ASymbols under AName when both are usable; the id, or 0 with AError.
  static int Save(TPMDatabase& ADb, const std::string& AName, TSymbolSortList& ASymbols,
                  std::string& AError);
};

}  // namespace orv
