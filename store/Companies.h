// The company catalogue as the Companies table keeps it: one record per symbol
// with exchange, sector, industry, security type, ADR flag and name, and the
// membership bits the watch-list filters test.
#pragma once

#include <cstdint>
#include <string>

#include "core/RecordSortList.h"
#include "store/Symbol.h"

namespace orv {

enum TStockExchange : int { seNA = 0, seNasdaq = 1, seNYSE = 2, seAMEX = 3 };

struct TFCompanies {
  TSymbol Symbol;
  TStockExchange Exchange = seNA;
  std::int16_t idSector = 0;
  std::int16_t idIndustry = 0;
  std::int16_t idSecurity = 0;
  bool ADR = false;
  // One bit each: 1 shifted left by the exchange, sector or security id.
  std::uint16_t bExchange = 1;
  std::uint16_t bSector = 1;
  std::uint32_t bSecurity = 1;
  std::string Name;

  // Empty texts, ids 0, no ADR and all three bit sets 1.
  void Clear() { *this = TFCompanies(); }
  static TFCompanies Bare(const TSymbol& ASymbol, const std::string& AName = {}) {
    TFCompanies c;
    c.Symbol = ASymbol;
    c.Name = AName;
    return c;
  }
};

int SortCompareCompany(const TFCompanies& A, const TFCompanies& B);

// Companies ordered by symbol.
class TCompanyList : public TRecordSortList<TFCompanies> {
 public:
  TCompanyList() : TRecordSortList<TFCompanies>(SortCompareCompany) {}
  // Sorts ascending by symbol unless already so sorted, then binary-searches;
  // AIndex is the list index of the hit.
  bool FindSymbol(const TSymbol& ASymbol, int& AIndex);
  // Adds the companies of AList whose symbols are not yet present, then sorts.
  void AddNoDuplicates(const TRecordList<TFCompanies>& AList);
};

}  // namespace orv
