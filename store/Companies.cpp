#include "store/Companies.h"

#include <unordered_set>
#include <vector>

namespace orv {

int SortCompareCompany(const TFCompanies& A, const TFCompanies& B) {
  return CompareSymbols(A.Symbol, B.Symbol);
}

bool TCompanyList::FindSymbol(const TSymbol& ASymbol, int& AIndex) {
  Sort(SortCompareCompany, ASC);
  return Find(TFCompanies::Bare(ASymbol), AIndex);
}

void TCompanyList::AddNoDuplicates(const TRecordList<TFCompanies>& AList) {
  // Look-ups search the list as it was (sorted once); the new companies are
  // appended afterwards, each symbol once.
  Sort(SortCompareCompany, ASC);
  std::vector<TFCompanies> fresh;
  std::unordered_set<std::string> seen;
  int index = 0;
  for (const TFCompanies& c : AList)
    if (!Find(c, index) && seen.insert(c.Symbol).second) fresh.push_back(c);
  for (const TFCompanies& c : fresh) Add(c);
  Sort(SortCompareCompany, ASC);
}

}  // namespace orv
