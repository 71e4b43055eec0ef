/*
 * Holds the incomplete catalogue entries in a symbol-sorted list with a cursor, and edits a copy
 * of the cursor's entry. Load fills the list and the lookups, and Show copies the entry and builds
 * its industry box. The Set methods change only that copy and raise FChanged, and Apply writes it
 * to the database and the list. Moving the cursor does not call Show, so callers must.
 */
#include "marketdata/CompanyEdit.h"

#include <algorithm>
#include <cctype>

#include "store/PMDatabase.h"

namespace orv {

void TParselist::Assign(const TCompanyList& AList) {
  FItems.clear();
  for (int i = 0; i < AList.Count(); ++i) FItems.push_back(AList.Items(AList.Offset() + i));
  // Sorted by symbol so that Find's forward scan can stop at the first symbol not below the key.
  std::sort(FItems.begin(), FItems.end(), [](const TFCompanies& A, const TFCompanies& B) {
    return std::string(A.Symbol) < std::string(B.Symbol);
  });
  FIndex = FItems.empty() ? -1 : 0;
}

int TParselist::Select(TParseSelect AMove, int AIndex) {
  if (FItems.empty()) return FIndex = -1;
  int next = FIndex;
  switch (AMove) {
    case psFirst:
      next = 0;
      break;
    case psLast:
      next = Count() - 1;
      break;
    case psRel:
      next = FIndex + AIndex;
      break;
    case psAbs:
      next = AIndex;
      break;
  }
  // Every move is clamped: with 10 entries at index 8, psRel by 5 gives 9 and psAbs to -3 gives 0.
  FIndex = std::clamp(next, 0, Count() - 1);
  return FIndex;
}

int TParselist::Find(const std::string& ASymbol) const {
  if (FItems.empty()) return -1;
  std::string key = ASymbol;
  // Only the key is upper-cased; stored symbols are compared as they are. With AA, IBM, MSFT,
  // "ibm" finds 1, "J" finds 2 and "ZZ" also finds 2, the last.
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int i = 0; i < Count(); ++i)
    if (std::string(FItems[static_cast<std::size_t>(i)].Symbol) >= key) return i;
  return Count() - 1;
}

const std::vector<std::string>& TCompanyEdit::ExchangeNames() {
  static const std::vector<std::string> names{"not available", "Nasdaq Stock Exchange",
                                              "New York Stock Exchange", "American Stock Exchange"};
  return names;
}

bool TCompanyEdit::Load() {
  TCompanyList list;
  FDb.CompaniesLoadIncomplete(list);
  FList.Assign(list);
  FDb.SectorsLoad(FSectors);
  FDb.IndustriesLoad(FIndustries);
  FDb.SecuritiesLoad(FSecurities);
  if (FList.Count() == 0) return false;
  Show();
  return true;
}

void TCompanyEdit::BuildIndustryBox(const TStringNumberList& AIndustries, int ASector,
                                    TStringNumberList& ABox) {
  ABox.Clear();
  ABox.AddNumber("not available", 0);
  if (ASector == 0) return;
  const int first = ASector * 100;
  const int last = first + 99;
  for (int i = 0; i < AIndustries.Count(); ++i) {
    const int id = AIndustries.Numbers(i);
    if (id < first) continue;
    // Relies on the industries being ordered by id, because the first id past the range ends the
    // scan; sector 12 takes ids 1200 to 1299.
    if (id > last) break;
    ABox.AddNumber(AIndustries.Strings(i), id);
  }
}

int TCompanyEdit::IndustryIndex() const {
  const int i = FIndustryBox.IndexOfNumber(FCompany.idIndustry);
  // An industry missing from the box shows as "not available" at position 0, not as -1.
  return i < 0 ? 0 : i;
}

void TCompanyEdit::Show() {
  FChanged = false;
  if (FList.Index() < 0) {
    FCompany.Clear();
    FIndustryBox.Clear();
    return;
  }
  FCompany = FList.Current();
  BuildIndustryBox(FIndustries, FCompany.idSector, FIndustryBox);
  // An industry outside the sector's range is not available.
  if (FIndustryBox.IndexOfNumber(FCompany.idIndustry) < 0) FCompany.idIndustry = 0;
}

void TCompanyEdit::SetName(const std::string& AName) {
  // Only the name is compared; the other setters mark the entry changed even when the value is the
  // same.
  if (AName == FCompany.Name) return;
  FCompany.Name = AName;
  FChanged = true;
}

void TCompanyEdit::SetSector(int AidSector) {
  FCompany.idSector = static_cast<std::int16_t>(AidSector);
  FCompany.idIndustry = 0;
  BuildIndustryBox(FIndustries, AidSector, FIndustryBox);
  FChanged = true;
}

void TCompanyEdit::SetIndustry(int AidIndustry) {
  FCompany.idIndustry = static_cast<std::int16_t>(AidIndustry);
  FChanged = true;
}

void TCompanyEdit::SetExchange(int APosition) {
  // Positions below 0 or past seAMEX are ignored and leave FChanged as it was.
  if (APosition < 0 || APosition > seAMEX) return;
  FCompany.Exchange = static_cast<TStockExchange>(APosition);
  FChanged = true;
}

void TCompanyEdit::SetSecurity(int AidSecurity) {
  FCompany.idSecurity = static_cast<std::int16_t>(AidSecurity);
  FChanged = true;
}

void TCompanyEdit::SetADR(bool AADR) {
  FCompany.ADR = AADR;
  FChanged = true;
}

void TCompanyEdit::Apply() {
  if (FList.Index() < 0) return;
  FDb.CompanyUpdate(FCompany);
  FList.Replace(FCompany);
  FChanged = false;
}

}  // namespace orv
