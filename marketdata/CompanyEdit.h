// The editing of incomplete catalogue entries, without the dialog: the list
// of entries with its cursor (TParselist), the lookup lists of the boxes and
// the entry being edited with its changed flag (TCompanyEdit).
#pragma once

#include <string>
#include <vector>

#include "core/StringNumberList.h"
#include "store/Companies.h"

namespace orv {

class TPMDatabase;

enum TParseSelect { psFirst, psLast, psRel, psAbs };

class TParselist {
 public:
  // Takes the entries sorted by symbol; the cursor goes to the first.
  void Assign(const TCompanyList& AList);
  int Count() const { return static_cast<int>(FItems.size()); }
  int Index() const { return FIndex; }
  const TFCompanies& Current() const { return FItems[static_cast<std::size_t>(FIndex)]; }
  void Replace(const TFCompanies& ACompany) { FItems[static_cast<std::size_t>(FIndex)] = ACompany; }
  // Moves the cursor (psRel by AIndex steps, psAbs to AIndex), clamped to the
  // list; answers the new index (-1 for an empty list).
  int Select(TParseSelect AMove, int AIndex = 0);
  // The index of the first symbol not smaller than ASymbol in upper case
  // (the last entry when all are smaller); -1 for an empty list.
  int Find(const std::string& ASymbol) const;

 private:
  std::vector<TFCompanies> FItems;
  int FIndex = -1;
};

class TCompanyEdit {
 public:
  // The exchange box's lines, by exchange ordinal.
  static const std::vector<std::string>& ExchangeNames();

  explicit TCompanyEdit(TPMDatabase& ADatabase) : FDb(ADatabase) {}
  // Loads the incomplete entries and the lookup lists; false when there is
  // no incomplete entry.
  bool Load();

  TParselist& List() { return FList; }
  const TStringNumberList& Sectors() const { return FSectors; }
  const TStringNumberList& Securities() const { return FSecurities; }
  // The industry box for the entry's sector: "not available" (0) first.
  const TStringNumberList& IndustryBox() const { return FIndustryBox; }

  // Takes the list's current entry as unchanged.
  void Show();
  const TFCompanies& Company() const { return FCompany; }
  bool Changed() const { return FChanged; }

  // Box positions of the entry's ids (-1 when the id is not listed).
  int SectorIndex() const { return FSectors.IndexOfNumber(FCompany.idSector); }
  int IndustryIndex() const;
  int SecurityIndex() const { return FSecurities.IndexOfNumber(FCompany.idSecurity); }
  int ExchangeIndex() const { return static_cast<int>(FCompany.Exchange); }

  // The edits; each marks the entry changed.
  void SetName(const std::string& AName);
  void SetSector(int AidSector);  // industry back to 0, industry box rebuilt
  void SetIndustry(int AidIndustry);
  void SetExchange(int APosition);
  void SetSecurity(int AidSecurity);
  void SetADR(bool AADR);

  // Writes the entry into the list and the catalogue.
  void Apply();
  // Back to the stored entry.
  void Discard() { Show(); }

  // The industry box of a sector from the industries ordered by id: the
  // first line "not available" (0), then the ids s*100 .. s*100+99.
  static void BuildIndustryBox(const TStringNumberList& AIndustries, int ASector,
                               TStringNumberList& ABox);

 private:
  TPMDatabase& FDb;
  TParselist FList;
  TStringNumberList FSectors;
  TStringNumberList FIndustries;
  TStringNumberList FSecurities;
  TStringNumberList FIndustryBox;
  TFCompanies FCompany;
  bool FChanged = false;
};

}  // namespace orv
