#include "marketdata/Symbols.h"

#include <algorithm>
#include <vector>

namespace orv {

namespace {
std::string Spelling(const std::string& ASymbol, TProvider AProvider) {
  // Price files name their symbols themselves.
  if (AProvider == prFiles) return ASymbol;
  if (AProvider == prYahoo) {
    if (ASymbol == "SPX-I") return "^GSPC";
    if (ASymbol == "DJIA-I") return "^DJI";
    std::string s = ASymbol;
    std::replace(s.begin(), s.end(), '.', '-');
    return s;
  }
  if (ASymbol == "SPX-I" || ASymbol == "DJIA-I") return ASymbol;
  if (ASymbol == "^GSPC") return "SPX-I";
  if (ASymbol == "^DJI") return "DJIA-I";
  std::string s = ASymbol;
  std::replace(s.begin(), s.end(), '-', '.');
  return s;
}
}  // namespace

bool TSymbols::Verify(TSymbol& ASymbol, TProvider AProvider) {
  ASymbol = Spelling(ASymbol, AProvider);
  return !ASymbol.empty();
}

std::string TSymbols::Verify(const std::string& ASymbol, TProvider AProvider) {
  return Spelling(ASymbol, AProvider);
}

void TSymbols::Verify(TSymbolSortList& AList, TProvider AProvider) {
  // Rebuilt rather than rewritten in place: a new spelling can change the
  // order, so the list must not keep claiming its old sort.
  std::vector<TSymbol> symbols;
  symbols.reserve(static_cast<std::size_t>(AList.Count()));
  const int first = AList.Offset();
  for (int i = first; i < first + AList.Count(); ++i)
    symbols.push_back(Spelling(AList[i], AProvider));
  AList.Clear();
  AList.SetOffset(first);
  for (const TSymbol& s : symbols) AList.Add(s);
}

void TSymbols::Verify(std::vector<std::string>& AList, TProvider AProvider) {
  for (std::string& s : AList) s = Spelling(s, AProvider);
  std::erase_if(AList, [](const std::string& s) { return s.empty(); });
}

}  // namespace orv
