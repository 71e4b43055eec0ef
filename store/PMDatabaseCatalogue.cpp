// Keys and names, the company catalogue, the index constituents and the
// catalogue's lookup lists (exchanges, sectors, industries, security types).
#include <ranges>

#include "store/PMDatabase.h"
#include "store/SqlText.h"

namespace orv {

using enum TDBTables;

namespace {

// The order of these columns is a contract: ReadCompany reads them by position 0 to 6, and
// CompaniesAdd binds Name seventh, followed by the three bit sets. Reordering this list means
// changing both of those.
const char* kCompanyColumns = "Symbol,Exchange,idSector,idIndustry,idSecurity,ADR,Name";

// A company from the columns of kCompanyColumns; the bit sets keep their
// cleared values (they are not read).
TFCompanies ReadCompany(const TSQLiteUniTable& t) {
  TFCompanies c;
  c.Symbol = t.FieldAsString(0);
  c.Exchange = static_cast<TStockExchange>(t.FieldAsInteger(1));
  c.idSector = static_cast<std::int16_t>(t.FieldAsInteger(2));
  c.idIndustry = static_cast<std::int16_t>(t.FieldAsInteger(3));
  c.idSecurity = static_cast<std::int16_t>(t.FieldAsInteger(4));
  // Any nonzero stored value reads as true, not just 1.
  c.ADR = t.FieldAsInteger(5) != 0;
  c.Name = t.FieldAsString(6);
  return c;
}

// Expects the id in column 0 and the name in column 1, matching the "SELECT idX, Name" queries
// below. It appends to AList without clearing it, and it leaves the cursor at Eof.
void ReadNumberList(TSQLiteUniTable& t, TStringNumberList& AList) {
  for (; !t.Eof(); t.Next())
    AList.AddNumber(t.FieldAsString(1), static_cast<std::int32_t>(t.FieldAsInteger(0)));
}

// One row of the fixed exchange list that StockExchangeSave writes.
struct TExchangeRow {
  int Id;
  const char* Name;
  const char* FullName;
};
// Ids 0 to 3, with id 0 as the "not available" entry. CompaniesLoadIncomplete treats Exchange=0 as
// missing data. StockExchangeLoad shows entries as, for example, "NYSE (New York Stock Exchange)".
constexpr TExchangeRow kExchanges[] = {{0, "n/a", "not available"},
                                       {1, "NASDAQ", "Nasdaq Stock Exchange"},
                                       {2, "NYSE", "New York Stock Exchange"},
                                       {3, "AMEX", "American Stock Exchange"}};

}  // namespace

// ---------------------------------------------------------------- keys and names

int TPMDatabase::GetKey(TDBTables ATable, const std::string& AName, bool AMake) {
  // The general watchlist name resolves to its fixed id without a query, so it is never looked up
  // or inserted as a row.
  if (ATable == dtWatchLists && AName == GeneralWatchlistName) return GeneralWatchlistID;
  const std::string select =
      SqlText("SELECT %s FROM %s WHERE Name=?;", {TableKey(ATable), T(ATable)});
  int key = static_cast<int>(GetTableValue(select, AName));
  // A key of 0 counts as "not found". With AMake, a row holding only Name is inserted, and the
  // same select runs again to read the key the table assigned to it.
  if (key == 0 && AMake) {
    ExecSQL(SqlText("INSERT INTO [%s] (Name) VALUES (?);", {T(ATable)}), AName);
    key = static_cast<int>(GetTableValue(select, AName));
  }
  return key;
}

std::string TPMDatabase::GetName(TDBTables ATable, int AKey) {
  // Uses the same key column as GetKey, looked up in the opposite direction.
  return GetTableString(SqlText("SELECT Name FROM %s WHERE %s=?;", {T(ATable), TableKey(ATable)}),
                        AKey);
}

int TPMDatabase::GetNames(TStringNumberList& AItems, TDBTables ATable,
                          const std::string& AOrderBy) {
  // AOrderBy is pasted into the SQL text, not bound. For example, "Name" becomes " ORDER BY Name".
  // Empty leaves the table's own order.
  const std::string order = AOrderBy.empty() ? std::string() : " ORDER BY " + AOrderBy;
  auto t = GetUniTable(SqlText("SELECT %s, Name FROM %s%s;", {TableKey(ATable), T(ATable), order}));
  // n counts only the rows read by this call. AItems is not cleared, so its Count can be larger
  // than the returned value.
  int n = 0;
  for (; !t->Eof(); t->Next(), ++n)
    AItems.AddNumber(t->FieldAsString(1), static_cast<std::int32_t>(t->FieldAsInteger(0)));
  return n;
}

// ---------------------------------------------------------------- companies

void TPMDatabase::CompaniesSave(TCompanyList& AList) {
  // Sorts the caller's list in place, so rows are inserted in SortCompareCompany order.
  AList.Sort(SortCompareCompany, ASC);
  TTransaction tr(*this);
  // The table is emptied and refilled inside one transaction, committed only after every row is
  // written.
  ExecSQL(SqlText("DELETE FROM %s;", {T(dtCompanies)}));
  // Here the column list names Name last, unlike kCompanyColumns. The BindAll order below follows
  // this statement.
  WriteRows(SqlText("INSERT INTO %s (Symbol,Exchange,idSector,idIndustry,idSecurity,ADR,bExchange,"
                    "bSector,bSecurity,Name) VALUES (?,?,?,?,?,?,?,?,?,?);",
                    {T(dtCompanies)}),
            AList, [](TSQLite3Statement& st, const TFCompanies& c) {
              st.BindAll(c.Symbol, static_cast<int>(c.Exchange), c.idSector, c.idIndustry,
                         c.idSecurity, c.ADR, c.bExchange, c.bSector, c.bSecurity, c.Name);
            });
  tr.Commit();
  // The last-update stamp is set only after the commit.
  Updates_SetLastUpdateCompanies();
}

void TPMDatabase::CompaniesAdd(TCompanyList& AList) {
  // An empty list returns before sorting or opening a transaction. This also covers the
  // symbol-list overload when it has nothing to add.
  if (AList.Count() == 0) return;
  AList.Sort(SortCompareCompany, ASC);
  TTransaction tr(*this);
  // The bit sets are written too: NULL bits would hide these companies from
  // every filtered screen.
  WriteRows(SqlText("INSERT OR IGNORE INTO [%s] (%s,bExchange,bSector,bSecurity) VALUES "
                    "(?,?,?,?,?,?,?,?,?,?);",
                    {T(dtCompanies), kCompanyColumns}),
            AList, [](TSQLite3Statement& st, const TFCompanies& c) {
              // Binds in kCompanyColumns order (Name seventh), then the three bit sets, which is a
              // different order from CompaniesSave.
              st.BindAll(c.Symbol, static_cast<int>(c.Exchange), c.idSector, c.idIndustry,
                         c.idSecurity, c.ADR, c.Name, c.bExchange, c.bSector, c.bSecurity);
            });
  tr.Commit();
}

void TPMDatabase::CompaniesAdd(TSymbolSortList& AList) {
  TCompanyList companies;
  companies.SetCapacity(AList.Count());
  // One company per symbol, built with TFCompanies::Bare.
  for (const TSymbol& s : AList) companies.Add(TFCompanies::Bare(s));
  CompaniesAdd(companies);
}

bool TPMDatabase::CompaniesLoad(TCompanyList& AList, bool AWithDataOnly) {
  // AList is cleared first. A false result means no row matched.
  AList.Clear();
  // AWithDataOnly keeps only symbols that have rows in the company history table. The tail carries
  // the closing ';' in both cases.
  const std::string tail =
      AWithDataOnly ? SqlText(" WHERE Symbol IN (SELECT Symbol FROM %s);", {T(dtCompanyHistory)})
                    : ";";
  // Reserves at least the table's row count and never lowers the existing capacity.
  AList.SetCapacity(std::max(AList.Capacity(), TableSize(dtCompanies)));
  auto t = GetUniTable(SqlText("SELECT %s FROM %s%s", {kCompanyColumns, T(dtCompanies), tail}));
  for (; !t->Eof(); t->Next()) AList.Add(ReadCompany(*t));
  return AList.Count() > 0;
}

bool TPMDatabase::CompaniesLoadIncomplete(TCompanyList& AList) {
  AList.Clear();
  // Selects companies that have history and lack at least one of: a name, a sector id, an industry
  // id, or an exchange id.
  auto t = GetUniTable(SqlText(
      "SELECT %s FROM %s WHERE Symbol IN (SELECT Symbol FROM %s) AND ( (Name='') OR (idSector=0) "
      "OR (idIndustry=0) OR (Exchange=0) );",
      {kCompanyColumns, T(dtCompanies), T(dtCompanyHistory)}));
  for (; !t->Eof(); t->Next()) AList.Add(ReadCompany(*t));
  return AList.Count() > 0;
}

void TPMDatabase::CompanyUpdate(const TFCompanies& ACompany) {
  // The screener filters on the bit sets: they follow the edited ids (an id
  // out of the bits' range keeps the "all" bit).
  const auto bit = [](int AId, int ABits) -> std::int64_t {
    return AId >= 0 && AId < ABits ? (std::int64_t{1} << AId) : 1;
  };
  // Matches on Symbol, so a symbol with no row changes nothing.
  ExecSQL(SqlText("UPDATE [%s] SET Exchange=?,idSector=?,idIndustry=?,idSecurity=?,ADR=?,Name=?,"
                  "bExchange=?,bSector=?,bSecurity=? WHERE Symbol=?;",
                  {T(dtCompanies)}),
          static_cast<int>(ACompany.Exchange), ACompany.idSector, ACompany.idIndustry,
          ACompany.idSecurity, ACompany.ADR, ACompany.Name,
          bit(static_cast<int>(ACompany.Exchange), 16), bit(ACompany.idSector, 16),
          bit(ACompany.idSecurity, 32), ACompany.Symbol);
}

bool TPMDatabase::SymbolExists(const TSymbol& ASymbol, bool AHasData) {
  // AHasData checks the history table instead of the company table.
  const std::string& table = T(AHasData ? dtCompanyHistory : dtCompanies);
  return GetTableValue(SqlText("SELECT COUNT(*) FROM %s WHERE Symbol=?", {table}), ASymbol) > 0;
}

bool TPMDatabase::SymbolLoad(std::string& AName, const TSymbol& ASymbol, bool ADataAvail) {
  const std::string tail =
      ADataAvail ? SqlText(" AND Symbol IN (SELECT Symbol FROM %s);", {T(dtCompanyHistory)}) : ";";
  auto t = GetUniTable(
      SqlText("SELECT Symbol,Name FROM %s WHERE Symbol=?%s", {T(dtCompanies), tail}), ASymbol);
  // Name is empty and the result is false when no row matched, including when the symbol has no
  // history while ADataAvail is set.
  AName = t->Eof() ? std::string() : t->FieldAsString(1);
  return !t->Eof();
}

int TPMDatabase::Symbols_Load(TSymbolInfoList& AList, int AidIndustry,
                              const std::string& AExchanges, bool ASP500only) {
  // Only "NONE" acts; any other restriction text lists every exchange.
  if (AExchanges == "NONE") return AList.Count();
  // The subquery condition ends in " AND " so it joins the bound industry condition. Without
  // ASP500only the condition is just the industry test.
  const std::string sp500 =
      ASP500only ? SqlText("Symbol IN (SELECT Symbol FROM %s) AND ", {T(dtSP500_Constituents)})
                 : std::string();
  auto t = GetUniTable(SqlText("Select Symbol,Name,idIndustry,Exchange FROM %s WHERE %s(%s=?);",
                               {T(dtCompanies), sp500, "idIndustry"}),
                       AidIndustry);
  AddSymbolInfos(*t, AList);
  // The returned count includes entries AList held before the call.
  return AList.Count();
}

void TPMDatabase::AddMissingWatchlistSymbols() {
  TSymbolSortList missing;
  // DISTINCT keeps a symbol that appears in several watchlists from being added more than once.
  auto t = GetUniTable(
      SqlText("SELECT DISTINCT Symbol FROM %s WHERE Symbol NOT IN (SELECT Symbol FROM %s);",
              {T(dtWatchlistDetails), T(dtCompanies)}));
  for (; !t->Eof(); t->Next()) missing.Add(t->FieldAsString(0));
  CompaniesAdd(missing);
}

int TPMDatabase::SymbolsLoadForUpdate(TSymbolSortList& AList) {
  // Runs first so that watchlist symbols still missing from the company table become part of the
  // update list.
  AddMissingWatchlistSymbols();
  AList.Clear();
  // Reserves at least the company row count and never shrinks the list's capacity.
  AList.SetCapacity(std::max(AList.Capacity(), TableSize(dtCompanies)));
  auto t = GetUniTable(SqlText("SELECT Symbol FROM %s;", {T(dtCompanies)}));
  for (; !t->Eof(); t->Next()) AList.Add(t->FieldAsString(0));
  return AList.Count();
}

// ---------------------------------------------------------------- index constituents

void TPMDatabase::ConstituentsWrite(TDBTables ATable, TSymbolInfoList& AList) {
  // Sorts the caller's list in place before writing.
  AList.Sort(ASC);
  TTransaction tr(*this);
  // The whole table content is replaced, so a symbol left out of AList drops out of the index.
  ExecSQL(SqlText("DELETE FROM %s;", {T(ATable)}));
  WriteRows(SqlText("INSERT INTO %s (Symbol,Name) VALUES (?,?);", {T(ATable)}), AList,
            [](TSQLite3Statement& st, const TSymbolInfo& s) { st.BindAll(s.Symbol, s.Name); });
  tr.Commit();
}

void TPMDatabase::SP500ConstituentsUpdate(TSymbolInfoList& AList) {
  ConstituentsWrite(dtSP500_Constituents, AList);
  Updates_SetLastUpdateSP500();
  // Runs after the write so that new constituents lacking a company row get one, carrying the
  // constituent's name.
  SP500ConstituentsVerify();
}

void TPMDatabase::SP500ConstituentsVerify() {
  TCompanyList missing;
  auto t =
      GetUniTable(SqlText("SELECT Symbol,Name FROM %s WHERE Symbol NOT IN (SELECT Symbol FROM %s);",
                          {T(dtSP500_Constituents), T(dtCompanies)}));
  // Unlike AddMissingWatchlistSymbols, the company keeps the name given by the constituent list.
  for (; !t->Eof(); t->Next())
    missing.Add(TFCompanies::Bare(t->FieldAsString(0), t->FieldAsString(1)));
  CompaniesAdd(missing);
}

void TPMDatabase::DJIAConstituentsUpdate(TSymbolInfoList& AList) {
  // Unlike SP500ConstituentsUpdate, this sets no update stamp and adds no missing companies.
  ConstituentsWrite(dtDJIA_Constituents, AList);
}

int TPMDatabase::SymbolsSP500Load(TSymbolSortList& AList) {
  AList.Clear();
  auto t =
      GetUniTable(SqlText("SELECT Symbol FROM %s ORDER BY Symbol ASC;", {T(dtSP500_Constituents)}));
  for (; !t->Eof(); t->Next()) AList.Add(t->FieldAsString(0));
  return AList.Count();
}

int TPMDatabase::SymbolsDJIALoad(TSymbolSortList& AList) {
  AList.Clear();
  auto t =
      GetUniTable(SqlText("SELECT Symbol FROM %s ORDER BY Symbol ASC;", {T(dtDJIA_Constituents)}));
  for (; !t->Eof(); t->Next()) AList.Add(t->FieldAsString(0));
  return AList.Count();
}

// ---------------------------------------------------------------- lookup lists

void TPMDatabase::StockExchangeSave() {
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM %s;", {T(dtStockExchange)}));
  // Rewrites the fixed list with explicit ids, so ids stay those of kExchanges.
  for (const TExchangeRow& e : kExchanges)
    ExecSQL(SqlText("INSERT INTO %s (%s,Name,FullName) VALUES(?,?,?);",
                    {T(dtStockExchange), TableKey(dtStockExchange)}),
            e.Id, e.Name, e.FullName);
  tr.Commit();
}

bool TPMDatabase::StockExchangeLoad(TStringNumberList& AExchanges) {
  AExchanges.Clear();
  auto t =
      GetUniTable(SqlText("SELECT idStockExchange, Name, FullName FROM %s ORDER BY idStockExchange",
                          {T(dtStockExchange)}));
  // Each entry combines the short and full names, keyed by the exchange id.
  for (; !t->Eof(); t->Next())
    AExchanges.AddNumber(t->FieldAsString(1) + " (" + t->FieldAsString(2) + ")",
                         static_cast<std::int32_t>(t->FieldAsInteger(0)));
  return AExchanges.Count() > 0;
}

int TPMDatabase::StockExchangeCount() { return TableSize(dtStockExchange); }

bool TPMDatabase::SectorsLoad(TStringNumberList& ASectors) {
  ASectors.Clear();
  auto t = GetUniTable(SqlText("SELECT idSector, Name FROM %s ORDER BY idSector", {T(dtSectors)}));
  ReadNumberList(*t, ASectors);
  return ASectors.Count() > 0;
}

bool TPMDatabase::IndustriesLoad(TStringNumberList& AIndustries) {
  AIndustries.Clear();
  auto t = GetUniTable(
      SqlText("SELECT idIndustry, Name FROM %s ORDER BY idIndustry", {T(dtIndustries)}));
  ReadNumberList(*t, AIndustries);
  return AIndustries.Count() > 0;
}

// This overload does not clear the list and returns nothing. It appends one sector's industries,
// ordered by name rather than id.
void TPMDatabase::IndustriesLoad(TStringNumberList& AIndustries, int ASector) {
  auto t = GetUniTable(
      SqlText("SELECT idIndustry, Name FROM %s WHERE idSector=? ORDER BY Name", {T(dtIndustries)}),
      ASector);
  ReadNumberList(*t, AIndustries);
}

bool TPMDatabase::SectorsAndIndustriesLoad(TStringNumberList& ASectors,
                                           TStringNumberList& AIndustries) {
  // Both loads are called before the results are combined, so the industries load even when no
  // sectors are found.
  const bool sectors = SectorsLoad(ASectors);
  const bool industries = IndustriesLoad(AIndustries);
  return sectors && industries;
}

void TPMDatabase::SectorsAndIndustriesSave(const TStringNumberList* ASectors,
                                           const TStringNumberList* AIndustries) {
  TTransaction tr(*this);
  // A null pointer leaves that table untouched. Both tables share one transaction.
  if (ASectors) {
    ExecSQL(SqlText("DELETE FROM %s;", {T(dtSectors)}));
    // With the table emptied first, OR REPLACE only acts on duplicate ids within the list, where
    // the later entry wins. iota walks indexes 0 to Count-1.
    WriteRows(SqlText("INSERT OR REPLACE INTO %s (idSector, Name) Values (?,?)", {T(dtSectors)}),
              std::views::iota(0, ASectors->Count()), [ASectors](TSQLite3Statement& st, int i) {
                st.BindAll(ASectors->Numbers(i), ASectors->Strings(i));
              });
  }
  if (AIndustries) {
    ExecSQL(SqlText("DELETE FROM %s;", {T(dtIndustries)}));
    WriteRows(SqlText("INSERT OR REPLACE INTO %s (idIndustry, idSector, Name) Values (?,?,?)",
                      {T(dtIndustries)}),
              std::views::iota(0, AIndustries->Count()),
              [AIndustries](TSQLite3Statement& st, int i) {
                const std::int32_t id = AIndustries->Numbers(i);
                // The sector is taken from the industry id's hundreds: industry 1203 is stored
                // under sector 12.
                st.BindAll(id, id / 100, AIndustries->Strings(i));
              });
  }
  tr.Commit();
}

void TPMDatabase::SecuritiesSave(const TStringNumberList& ASecurities) {
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM %s;", {T(dtSecurities)}));
  // As with sectors, the table is emptied first, so only a duplicate id within ASecurities is
  // replaced, and the later entry wins.
  WriteRows(SqlText("INSERT OR REPLACE INTO %s (idSecurity, Name) Values (?,?)", {T(dtSecurities)}),
            std::views::iota(0, ASecurities.Count()), [&ASecurities](TSQLite3Statement& st, int i) {
              st.BindAll(ASecurities.Numbers(i), ASecurities.Strings(i));
            });
  tr.Commit();
}

bool TPMDatabase::SecuritiesLoad(TStringNumberList& ASecurities) {
  ASecurities.Clear();
  auto t = GetUniTable(
      SqlText("SELECT idSecurity, Name FROM %s ORDER BY idSecurity", {T(dtSecurities)}));
  ReadNumberList(*t, ASecurities);
  return ASecurities.Count() > 0;
}

int TPMDatabase::SectorCount() { return TableSize(dtSectors); }
int TPMDatabase::SecurityCount() { return TableSize(dtSecurities); }

int TPMDatabase::IndustriesMaxID() {
  // Returns the highest industry id, which is not the number of industries.
  return static_cast<int>(
      GetTableValue(SqlText("SELECT MAX(idIndustry) FROM %s;", {T(dtIndustries)})));
}

}  // namespace orv
