/*
 * Symbol-ordered lists: comparators that defer to CompareSymbols, loading a list from a file of
 * one symbol per line, walking it by its cursor, and filling an info list from a query cursor.
 */
#include "store/SymbolLists.h"

#include <fstream>

#include "store/SQLite3Database.h"

namespace orv {

namespace {
// Characters of a UTF-8 text (continuation bytes do not count).
std::size_t CharCount(const std::string& AText) {
  std::size_t n = 0;
  for (unsigned char c : AText)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

int SortCompareSymbol(const TSymbol& A, const TSymbol& B) { return CompareSymbols(A, B); }

int SortCompareSymbolInfo(const TSymbolInfo& A, const TSymbolInfo& B) {
  return CompareSymbols(A.Symbol, B.Symbol);
}

bool TSymbolSortList::LoadFromFile(const std::string& AFileName) {
  Clear();
  std::ifstream in(AFileName, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // getline splits only on '\n', so a file with CRLF endings would otherwise leave a '\r' on
    // every symbol.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Length is counted in UTF-8 characters, as AsSymbol counts it, not in bytes. A longer line is
    // skipped, not cut to length.
    if (!line.empty() && CharCount(line) <= MaxSymbolLength) Add(line);
  }
  return true;
}

bool TSymbolSortList::NextSymbol(TSymbol& ASymbol) {
  int index = 0;
  // The list's own cursor moves forward; index receives the position of the next item.
  if (!Next(index)) return false;
  ASymbol = (*this)[index];
  return true;
}

void AddSymbolInfos(TSQLiteUniTable& ARows, TSymbolInfoList& AList) {
  // Columns 2 and 3 are narrowed to 16 bits. The cursor is left at Eof, so a second call adds
  // nothing.
  for (; !ARows.Eof(); ARows.Next())
    AList.Add({ARows.FieldAsString(0), ARows.FieldAsString(1),
               static_cast<std::int16_t>(ARows.FieldAsInteger(2)),
               static_cast<std::int16_t>(ARows.FieldAsInteger(3))});
}

}  // namespace orv
