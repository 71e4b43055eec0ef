// Watch lists, their symbols, their summary counts and the screening query of
// a game plan's watch-list part.
#include <algorithm>

#include "store/PMDatabase.h"
#include "store/SqlText.h"

namespace orv {

using enum TDBTables;

namespace {

// The watch-list id at the start of a stored watch-list part (little-endian).
std::int32_t BlobWatchlistID(const std::uint8_t* ABytes) {
  // Little-endian: bytes 01 02 00 00 give 0x0201, which is 513.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(ABytes[0]) | static_cast<std::uint32_t>(ABytes[1]) << 8 |
      static_cast<std::uint32_t>(ABytes[2]) << 16 | static_cast<std::uint32_t>(ABytes[3]) << 24);
}

}  // namespace

int TPMDatabase::WatchlistID(const std::string& AName) {
  // The general list is matched by name and answered without the database.
  if (AName == GeneralWatchlistName) return GeneralWatchlistID;
  return GetKey(dtWatchLists, AName, false);
}

std::string TPMDatabase::WatchlistName(int AId) {
  if (AId == GeneralWatchlistID) return GeneralWatchlistName;
  return GetName(dtWatchLists, AId);
}

int TPMDatabase::WatchlistName(TStringNumberList& AItems) {
  return GetNames(AItems, dtWatchLists, "Name");
}

int TPMDatabase::WatchlistSave(const std::string& AName, TSymbolSortList& ADetails) {
  // An empty name would make a list no one can pick again.
  if (AName.empty()) return 0;
  // An id of 0 is treated as a name not stored yet.
  int id = GetKey(dtWatchLists, AName, false);
  if (id == 0) {
    // The key column would hand a deleted list's id to the next new list, and
    // a game plan still naming that id would silently run on the new list.
    // New ids lie above every stored list and every id a game plan names.
    int highest = static_cast<int>(GetTableValue(
        SqlText("SELECT IFNULL(MAX(%s),0) FROM %s;", {TableKey(dtWatchLists), T(dtWatchLists)})));
    // Plans whose blob fails VerifyBlob are skipped; the rest raise highest to any id they name.
    // Stored lists up to 4 and a plan naming 7 give the new list id 8.
    auto t = GetUniTable(SqlText("SELECT Watchlist FROM %s;", {T(dtGameplans)}));
    for (; !t->Eof(); t->Next()) {
      TGameplanPart<16> part;
      if (t->VerifyBlob(0, part.Bytes.data(), part.Size))
        highest = std::max(highest, static_cast<int>(BlobWatchlistID(part.Bytes.data())));
    }
    // The reader is released before the INSERT.
    t.reset();
    ExecSQL(SqlText("INSERT INTO [%s] (%s,Name) VALUES (?,?);",
                    {T(dtWatchLists), TableKey(dtWatchLists)}),
            highest + 1, AName);
    // The new id is read back by name after the insert.
    id = GetKey(dtWatchLists, AName, false);
  }
  if (id > 0) {
    // The details are sorted in place, then the stored size, the removal of old symbols and the
    // insert of new ones happen in one transaction.
    ADetails.Sort(ASC);
    TTransaction tr(*this);
    ExecSQL(SqlText("UPDATE %s SET Size=? WHERE %s=?;", {T(dtWatchLists), TableKey(dtWatchLists)}),
            ADetails.Count(), id);
    ExecSQL(SqlText("DELETE FROM %s WHERE %s=?;", {T(dtWatchlistDetails), "idWatchlist"}), id);
    WriteRows(
        SqlText("INSERT INTO [%s] (idWatchlist,Symbol) VALUES (?,?);", {T(dtWatchlistDetails)}),
        ADetails, [id](TSQLite3Statement& st, const TSymbol& s) { st.BindAll(id, s); });
    tr.Commit();
  }
  // Runs whether or not the list was saved, after the transaction.
  AddMissingWatchlistSymbols();
  return id;
}

void TPMDatabase::WatchlistDelete(const std::string& AName) {
  const int id = WatchlistID(AName);
  // Ids of 0 or less, an unknown name among them, delete nothing. Symbols are removed before the
  // list row, in one transaction, and game plans naming the id are left as they are.
  if (id <= 0) return;
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM [%s] WHERE idWatchlist=?;", {T(dtWatchlistDetails)}), id);
  ExecSQL(SqlText("DELETE FROM [%s] WHERE %s=?;", {T(dtWatchLists), TableKey(dtWatchLists)}), id);
  tr.Commit();
}

bool TPMDatabase::WatchlistGameplans(const std::string& AName, std::vector<std::string>& AList) {
  AList.clear();
  const int id = WatchlistID(AName);
  // Id 0 is "no list" (a new name, and what the tutorial plans carry): no
  // plan uses a list that is not stored.
  if (id == 0) return false;
  auto t = GetUniTable(SqlText("SELECT Name,Watchlist FROM %s;", {T(dtGameplans)}));
  for (; !t->Eof(); t->Next()) {
    TGameplanPart<16> part;
    // A plan counts when its blob passes VerifyBlob and its first four bytes name this id.
    if (t->VerifyBlob(1, part.Bytes.data(), part.Size) && BlobWatchlistID(part.Bytes.data()) == id)
      AList.push_back(t->FieldAsString(0));
  }
  return !AList.empty();
}

bool TPMDatabase::WatchlistDetails(TSymbolSortList& AList, int AWatchlistID) {
  AList.Clear();
  // Returns the raw stored symbols, unordered and without checking for a company history.
  auto t = GetUniTable(
      SqlText("SELECT Symbol FROM %s WHERE idWatchlist=?", {T(dtWatchlistDetails)}), AWatchlistID);
  for (; !t->Eof(); t->Next()) AList.Add(t->FieldAsString(0));
  return AList.Count() > 0;
}

void TPMDatabase::WatchlistLoad(TSymbolSortList& ADetails, int AWatchlistID, bool AInclNotActive) {
  ADetails.Clear();
  // Id 0 means no list and yields an empty result.
  if (AWatchlistID == 0) return;
  // Only symbols with a company history row are returned. Unless AInclNotActive is set, only those
  // with Status 0 are kept.
  std::unique_ptr<TSQLiteUniTable> t;
  if (AWatchlistID == GeneralWatchlistID) {
    t = GetUniTable(SqlText("SELECT Symbol FROM %s%s;",
                            {T(dtCompanyHistory), AInclNotActive ? "" : " WHERE (Status=0)"}));
  } else {
    t = GetUniTable(SqlText("SELECT Symbol FROM %s WHERE %sSymbol IN (SELECT Symbol FROM "
                            "WatchlistDetails WHERE idWatchlist=?);",
                            {T(dtCompanyHistory), AInclNotActive ? "" : " (Status=0) AND "}),
                    AWatchlistID);
  }
  for (; !t->Eof(); t->Next()) ADetails.Add(AsSymbol(t->FieldAsString(0)));
}

bool TPMDatabase::WatchlistLoad(TSymbolInfoList& AList, int AWatchlistID) {
  AList.Clear();
  if (AWatchlistID == 0) return false;
  // Reads company records sorted by symbol; the general list takes every company.
  const std::string head = T(dtCompanies);
  std::unique_ptr<TSQLiteUniTable> t;
  if (AWatchlistID == GeneralWatchlistID) {
    t = GetUniTable(
        SqlText("SELECT Symbol,Name,idIndustry,Exchange FROM %s%s ORDER BY Symbol;", {head, ""}));
  } else {
    const std::string where = SqlText(
        " WHERE Symbol IN (SELECT Symbol FROM %s WHERE idWatchlist=?)", {T(dtWatchlistDetails)});
    t = GetUniTable(
        SqlText("SELECT Symbol,Name,idIndustry,Exchange FROM %s%s ORDER BY Symbol;", {head, where}),
        AWatchlistID);
  }
  AddSymbolInfos(*t, AList);
  return AList.Count() > 0;
}

bool TPMDatabase::WatchlistLoad(TSymbolInfoList& AList, int AWatchlistID,
                                TWatchlistSummaryItem AItem) {
  AList.Clear();
  const bool general = AWatchlistID == GeneralWatchlistID;
  // The list restriction W; its id is the statement's only parameter.
  const std::string w =
      general ? std::string()
              : SqlText(" AND (Symbol IN (SELECT Symbol FROM %s WHERE (idWatchlist=?)))",
                        {T(dtWatchlistDetails)});
  std::string clause;
  switch (AItem) {
    case wsSize:
      // Dropping the first five characters, " AND ", turns W into a WHERE clause. The general list
      // gets no clause and so lists every company.
      clause = general ? std::string() : " WHERE " + w.substr(5);
      break;
    case wsActive:
    case wsNotActive:
      clause = SqlText(" WHERE (Symbol IN (SELECT Symbol FROM %s WHERE (Status=%d)))%s",
                       {T(dtCompanyHistory), AItem == wsActive ? 0 : 1, w});
      break;
    case wsNoData:
      clause =
          SqlText(" WHERE (Symbol NOT IN (SELECT Symbol FROM %s))%s", {T(dtCompanyHistory), w});
      break;
    case wsADR:
      clause = SqlText(" WHERE (ADR=%d)%s", {1, w});
      break;
    case wsTimeOuts:
      clause = SqlText(" WHERE (Symbol IN (SELECT Symbol FROM %s WHERE (ErrorCode<0)))%s",
                       {T(dtUpdateErrors), w});
      break;
  }
  // An item not named in the switch leaves the clause empty and lists every company.
  const std::string sql = SqlText("SELECT Symbol,Name,idIndustry,Exchange FROM %s%s%s;",
                                  {T(dtCompanies), clause, " ORDER BY Symbol"});
  // Only W holds a ?, so the id is bound only for a specific list.
  auto t = general ? GetUniTable(sql) : GetUniTable(sql, AWatchlistID);
  AddSymbolInfos(*t, AList);
  return AList.Count() > 0;
}

int TPMDatabase::WatchlistSize(int AidWatchlist, bool AHDonly) {
  // The general list counts the whole companies table, or only the history rows when AHDonly is
  // set.
  if (AidWatchlist == GeneralWatchlistID)
    return static_cast<int>(GetTableValue(
        SqlText("SELECT COUNT(*) FROM [%s];", {T(AHDonly ? dtCompanyHistory : dtCompanies)})));
  // AHDonly keeps only symbols that also have a company history row.
  const std::string join =
      AHDonly ? SqlText(" INNER JOIN %s ON WatchlistDetails.Symbol=CompanyHistory.Symbol",
                        {T(dtCompanyHistory)})
              : std::string();
  return static_cast<int>(GetTableValue(
      SqlText("SELECT COUNT(*) FROM [%s]%s WHERE idWatchlist=?;", {T(dtWatchlistDetails), join}),
      AidWatchlist));
}

bool TPMDatabase::WatchlistSummary(TWatchlistSummary& ASummary, int AidWatchlist) {
  const bool general = AidWatchlist == GeneralWatchlistID;
  // Every query below ends with l, which carries the closing ";" and, for a specific list, the
  // list restriction.
  const std::string l =
      general ? std::string(";")
              : SqlText(" AND (Symbol IN (Select Symbol FROM %s WHERE idWatchlist=?));",
                        {T(dtWatchlistDetails)});
  // The id is passed only when l holds a ?.
  auto count = [&](const std::string& ASQL) {
    return static_cast<int>(general ? GetTableValue(ASQL) : GetTableValue(ASQL, AidWatchlist));
  };
  ASummary.fill(0);
  ASummary[wsSize] = WatchlistSize(AidWatchlist, false);
  ASummary[wsNotActive] =
      count(SqlText("SELECT COUNT(*) FROM [%s] WHERE (Status=%d)%s", {T(dtCompanyHistory), 1, l}));
  ASummary[wsActive] =
      count(SqlText("SELECT COUNT(*) FROM [%s] WHERE (Status=%d)%s", {T(dtCompanyHistory), 0, l}));
  // NoData is what is left over: 10 symbols with 6 active and 3 not active leave 1 without a
  // history row.
  ASummary[wsNoData] = ASummary[wsSize] - ASummary[wsActive] - ASummary[wsNotActive];
  ASummary[wsADR] =
      count(SqlText("SELECT COUNT(*) FROM [%s] WHERE (ADR=%d)%s", {T(dtCompanies), 1, l}));
  ASummary[wsTimeOuts] =
      count(SqlText("SELECT COUNT(*) FROM [%s] WHERE (ErrorCode<0)%s", {T(dtUpdateErrors), l}));
  return true;
}

// Values are formatted into the text rather than bound, so the statement runs without parameters.
std::string TPMDatabase::WatchlistQuery(const TGPWatchlist& ADetails, bool AGetCount) {
  // Every value written into this statement is an integer of the record.
  std::string sql = SqlText(AGetCount ? "SELECT COUNT(*) FROM %s WHERE Symbol IN "
                                      : "SELECT Symbol FROM %s WHERE Symbol IN ",
                            {T(dtCompanies)});
  const std::string& details = T(dtWatchlistDetails);
  const std::string& history = T(dtCompanyHistory);
  // GWLSelected takes every company history in place of the list's symbols.
  if (ADetails.GWLSelected)
    sql += SqlText(ADetails.IncludeNotActive ? "(SELECT Symbol FROM %s) "
                                             : "(SELECT Symbol FROM %s WHERE Status=0) ",
                   {history});
  else
    sql += SqlText(
        "(SELECT %s.Symbol FROM %s INNER JOIN %s ON %s.Symbol=%s.Symbol WHERE "
        "idWatchlist=%d%s)",
        {details, details, history, details, history, ADetails.id,
         ADetails.IncludeNotActive ? "" : " AND Status=0"});
  // Each filter is a bit mask tested with &. Mask 5 matches a bExchange of 4, while a mask of 0
  // matches nothing.
  if (ADetails.FiltersSelected)
    sql += SqlText(
        " AND ((bExchange & %d)>0) AND ((bSector & %d)>0) AND ((bSecurity & %d)>0);",
        {ADetails.Filters.Exchanges, ADetails.Filters.Sectors, ADetails.Filters.Securities});
  else
    sql += ";";
  return sql;
}

// Returns the number of symbols found.
int TPMDatabase::WatchlistLoad(TSymbolSortList& AList, const TGPWatchlist& ADetails) {
  AList.Clear();
  auto t = GetUniTable(WatchlistQuery(ADetails, false));
  for (; !t->Eof(); t->Next()) AList.Add(t->FieldAsString(0));
  return AList.Count();
}

int TPMDatabase::WatchlistSize(const TGPWatchlist& ADetails) {
  // Runs the same query as the load, but as a COUNT.
  return static_cast<int>(GetTableValue(WatchlistQuery(ADetails, true)));
}

}  // namespace orv
