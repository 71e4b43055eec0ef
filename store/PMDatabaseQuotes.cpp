// Weekly quotes, company histories, outliers and symbols per week.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "store/PMDatabase.h"
#include "store/QuoteWeeksTable.h"
#include "store/SqlText.h"

namespace orv {

using enum TDBTables;

namespace {

// Company histories store their dates as day numbers (trade date + origin).
double HistoryDate(TTradeDate ADate) { return ADate.AsDate(); }

}  // namespace

namespace {

// The weeks come from quote_weeks(?1); ?2 is the symbol.
constexpr const char* kQuotesInsert =
    "INSERT INTO %s (idWeek,Symbol,WeekStatus,ADTL,USPM,ASPM,CSplitM,CDivM,USPF,ASPF,CSplitF,"
    "CDivF,Risk,MAR) SELECT idWeek,?2,WeekStatus,ADTL,USPM,ASPM,CSplitM,CDivM,USPF,ASPF,CSplitF,"
    "CDivF,Risk,MAR FROM quote_weeks(?1);";

// One step inserts every week. ?1 carries the week list that quote_weeks reads, ?2 carries the
// symbol, and the SELECT yields one row per week.
void InsertQuoteWeeks(TSQLite3Statement& AStatement, const TSymbol& ASymbol,
                      const TShareDataList& AWeeks) {
  BindQuoteWeeks(AStatement.Handle(), 1, &AWeeks);
  // A ticker in the database's UTF-16 is not converted again for every week.
  std::u16string symbol;
  // Widening each byte below 0x80 to a char16_t gives the UTF-16 form of an ASCII symbol. The
  // first higher byte ends the copy early.
  for (unsigned char c : ASymbol) {
    if (c >= 0x80) break;
    symbol.push_back(static_cast<char16_t>(c));
  }
  // Equal lengths mean the symbol was pure ASCII. "AAPL" binds 4 units, which is 8 bytes, and
  // SQLITE_TRANSIENT makes SQLite take its own copy of them. Any other symbol goes through Bind.
  if (symbol.size() == ASymbol.size())
    sqlite3_bind_text16(AStatement.Handle(), 2, symbol.data(),
                        static_cast<int>(symbol.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
  else
    AStatement.Bind(2, ASymbol);
  AStatement.StepRow();
}

}  // namespace

// Preparing a statement that names quote_weeks fails until the table is registered on this
// connection. The flag makes only the first call register it.
std::unique_ptr<TSQLite3Statement> TPMDatabase::PrepareQuotesInsert(const std::string& ATable) {
  if (!FQuoteWeeksTable) {
    RegisterQuoteWeeksTable(Handle());
    FQuoteWeeksTable = true;
  }
  return Prepare(SqlText(kQuotesInsert, {ATable}));
}

// With ADebug the weeks go to ZSymbol_Quotes, which is emptied or created from the quotes table's
// definition, so one symbol can be inspected on its own.
void TPMDatabase::QuotesSave(const TSymbol& ASymbol, const TShareDataList* AQuotes, bool ADebug) {
  if (!AQuotes) return;
  TLock lock(FCS);
  std::string table = T(dtQuotes);
  if (ADebug) {
    table = "ZSymbol_Quotes";
    if (TableExists(table)) {
      ExecSQL(SqlText("DELETE FROM %s;", {table}));
    } else {
      std::string sql = GetTableSQL(dtQuotes);
      // 6 is the length of "Quotes"; its first occurrence in the definition becomes the debug
      // name.
      sql.replace(sql.find("Quotes"), 6, table);
      ExecSQL(sql);
    }
  }
  TTransaction tr(*this);
  auto st = PrepareQuotesInsert(table);
  InsertQuoteWeeks(*st, ASymbol, *AQuotes);
  st.reset();
  tr.Commit();
}

// One transaction and one prepared statement serve the whole batch. Entries without weeks are
// skipped.
void TPMDatabase::QuotesSave(const std::vector<TSymbolWeeks>& ASymbols) {
  if (ASymbols.empty()) return;
  TLock lock(FCS);
  TTransaction tr(*this);
  auto st = PrepareQuotesInsert(T(dtQuotes));
  for (const TSymbolWeeks& s : ASymbols)
    if (s.Weeks) InsertQuoteWeeks(*st, s.Symbol, *s.Weeks);
  st.reset();
  tr.Commit();
}

bool TPMDatabase::QuotesBackupCreate() {
  // All three tables are backed up or none is touched: renaming some and then
  // dropping their backups would throw the collected quotes away.
  const TDBTables tables[] = {dtCompanyHistory, dtQuotes, dtSymbolsPerWeek};
  // This pass changes nothing. A table with neither a backup nor rows stops the call before any
  // backup is made.
  for (TDBTables t : tables)
    if (!BackupAvailable(t) && TableSize(t) == 0) return false;
  // The first failing backup ends the call with false. Company histories are backed up first.
  for (TDBTables t : tables)
    if (!BackupCreate(t)) return false;
  return true;
}

bool TPMDatabase::QuotesBackupDestroy() {
  for (TDBTables t : {dtQuotes, dtCompanyHistory, dtSymbolsPerWeek}) BackupDestroy(t);
  return true;
}

// A backup of any of the three tables means a collection started and did not finish.
bool TPMDatabase::CollectionUnfinished() {
  for (TDBTables t : {dtQuotes, dtCompanyHistory, dtSymbolsPerWeek})
    if (BackupAvailable(t)) return true;
  // A first collection has nothing to back up; its histories are written last.
  return TableExists(T(dtQuotes)) &&
         GetTableValue(SqlText("SELECT EXISTS (SELECT 1 FROM %s);", {T(dtQuotes)})) != 0 &&
         TableSize(dtCompanyHistory) == 0;
}

bool TPMDatabase::CollectionUnderway(const std::string& AFileName) {
  std::error_code ec;
  // The other file is read through its own connection. A missing path or a file that is not
  // regular answers false, and the error_code overload keeps this check from throwing.
  if (AFileName.empty() || !std::filesystem::is_regular_file(AFileName, ec)) return false;
  try {
    TSQLite3DatabaseExt db(AFileName);
    // A collection holds the file only while it writes a symbol or a table.
    db.BusyTimeout(CollectionLockWaitMs);
    for (TDBTables t : {dtQuotes, dtCompanyHistory, dtSymbolsPerWeek})
      if (db.TableExists(BackupName(t))) return true;
    // Without backups, the collection counts as underway while the state row's State is not
    // usDone.
    return db.TableExists(T(dtYahooUpdate)) &&
           db.GetTableValue(SqlText("SELECT State FROM [%s];", {T(dtYahooUpdate)})) != usDone;
  } catch (const std::exception&) {
    return false;
  }
}

bool TPMDatabase::IsLockConflict(const EDatabaseError& AError) {
  // The low byte of an SQLite result code is its primary code, so extended busy and locked codes
  // match as well.
  const int code = AError.Code() & 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool TPMDatabase::QuotesHistoryPeriod(TTradeDate& ADateStart, TTradeDate& ADateEnd,
                                      int AidWatchlist, bool AFromBackup) {
  const std::string table = AFromBackup ? BackupName(dtCompanyHistory) : T(dtCompanyHistory);
  // -1 means every symbol. Any other id limits both queries to that list's symbols through one
  // bound parameter.
  const bool restricted = AidWatchlist != -1;
  const std::string where =
      restricted ? SqlText(" WHERE Symbol IN (SELECT Symbol FROM %s WHERE idWatchlist=?)",
                           {T(dtWatchlistDetails)})
                 : std::string();
  // The first value of each ordered query gives the earliest HistoryStart and the latest
  // HistoryEnd.
  auto first = [&](const char* AFormat) -> std::int64_t {
    const std::string sql = SqlText(AFormat, {table, where});
    return restricted ? GetTableValue(sql, AidWatchlist) : GetTableValue(sql);
  };
  // Whole day numbers; below the origin they read as the empty date.
  ADateStart = TTradeDate::FromDate(
      static_cast<double>(first("SELECT HistoryStart FROM %s%s ORDER BY HistoryStart ASC;")));
  ADateEnd = TTradeDate::FromDate(
      static_cast<double>(first("SELECT HistoryEnd FROM %s%s ORDER BY HistoryEnd DESC;")));
  return ADateEnd.IsValid();
}

// Sums the per-week totals and multiplies by the size of one week record, so totals of 10 and 20
// give 30 records. The totals are running sums, so a symbol counts once for each week from its
// start.
std::int64_t TPMDatabase::QuotesMemoryUsage() {
  return GetTableValue(SqlText("SELECT SUM(NrOfSymbols) FROM %s;", {T(dtSymbolsPerWeek)})) *
         static_cast<std::int64_t>(sizeof(TShareWeekData));
}

std::unique_ptr<TCompanyHistoryList> TPMDatabase::CreateHistoryList(TCompanyOrderType AOrderBy,
                                                                    const TSymbol& ASymbol,
                                                                    bool AFromBackup) {
  // The backup is read only for a full list; a symbol lookup always reads the live table.
  const std::string table =
      ASymbol.empty() && AFromBackup ? BackupName(dtCompanyHistory) : T(dtCompanyHistory);
  auto list = std::make_unique<TCompanyHistoryList>();
  list->SetCapacity(TableSize(table));
  std::string sql = SqlText("SELECT Symbol,Status,HistoryStart,HistoryEnd FROM %s", {table});
  std::unique_ptr<TSQLiteUniTable> t;
  if (!ASymbol.empty()) {
    t = GetUniTable(sql + " WHERE Symbol=?;", ASymbol);
  } else {
    // Any other order adds no ORDER BY.
    if (AOrderBy == coSymbol)
      sql += " ORDER BY Symbol";
    else if (AOrderBy == coHistoryStart)
      sql += " ORDER BY HistoryStart";
    t = GetUniTable(sql + ";");
  }
  for (; !t->Eof(); t->Next()) {
    TCompanyHistory h;
    h.Symbol = t->FieldAsString(0);
    h.Status = static_cast<TYahooStatus>(t->FieldAsInteger(1));
    h.DateStart = TTradeDate::FromDate(t->FieldAsDouble(2));
    h.DateEnd = TTradeDate::FromDate(t->FieldAsDouble(3));
    list->Add(h);
  }
  return list;
}

void TPMDatabase::SaveHistoryList(TCompanyHistoryList& AList) {
  // The caller's list is sorted in place, then replaces the whole table, so rows go in symbol
  // order.
  AList.Sort(coSymbol);
  // The old rows go in the same transaction, so a failed write keeps them.
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM %s;", {T(dtCompanyHistory)}));
  auto st =
      Prepare(SqlText("INSERT INTO [%s] (Symbol,Status,HistoryStart,HistoryEnd) VALUES (?,?,?,?);",
                      {T(dtCompanyHistory)}));
  for (const TCompanyHistory& h : AList) {
    st->BindAll(h.Symbol, static_cast<int>(h.Status), HistoryDate(h.DateStart),
                HistoryDate(h.DateEnd));
    st->StepRow();
  }
  st.reset();
  tr.Commit();
}

void TPMDatabase::OutlierSave(const TOutlierlist& AList) {
  if (AList.Count() == 0) return;
  TTransaction tr(*this);
  // INSERT OR REPLACE lets a row that clashes on a unique key replace the stored one. The table is
  // not cleared first, so other stored rows stay.
  auto st = Prepare(SqlText(
      "INSERT OR REPLACE INTO [%s] (Symbol,HistoryStart,NotActive,Zero,Void,Interpolated,Jump,"
      "AdjClose,OddOneOut,StockDividendErrors) VALUES (?,?,?,?,?,?,?,?,?,?);",
      {T(dtOutliers)}));
  for (const TFOutliers& o : AList) {
    st->BindAll(o.Symbol, o.HistoryStart, o.NotActive, o.Zero, o.Void, o.Interpolated, o.Jump,
                o.AdjClose, o.OddOneOut, o.StockDividendErrors);
    st->StepRow();
  }
  st.reset();
  tr.Commit();
}

// ---------------------------------------------------------------- symbols per week

bool TPMDatabase::SymbolsPerWeekSave() {
  TTradeDate start, end;
  // Without a valid history period the stored totals are left untouched.
  if (!QuotesHistoryPeriod(start, end, -1, false)) return false;
  const int weeks = SP500LastWeek() + 1;
  std::vector<int> counts(static_cast<std::size_t>(weeks), 0);
  auto list = CreateHistoryList(coNone, {}, false);
  for (const TCompanyHistory& h : *list) {
    const int week = h.DateStart.Week();
    // A history starting after SP500LastWeek() throws before anything is written.
    if (week >= weeks) throw EDatabaseError("SymbolsPerWeek: History list error!");
    ++counts[static_cast<std::size_t>(week)];
  }
  // Running sum: each week ends up holding the number of symbols whose history started by then.
  // Starts in weeks 0, 0 and 2 give [2,0,1], then [2,2,3].
  for (std::size_t w = 1; w < counts.size(); ++w) counts[w] += counts[w - 1];
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM %s;", {T(dtSymbolsPerWeek)}));
  auto st =
      Prepare(SqlText("INSERT INTO %s (idWeek, NrOfSymbols) VALUES (?,?);", {T(dtSymbolsPerWeek)}));
  for (int w = 0; w < weeks; ++w) {
    st->BindAll(w, counts[static_cast<std::size_t>(w)]);
    st->StepRow();
  }
  st.reset();
  tr.Commit();
  return true;
}

bool TPMDatabase::SymbolsPerWeekLoad(TSymbolsPerWeekList& AList, bool AFromBackup) {
  const std::string table = AFromBackup ? BackupName(dtSymbolsPerWeek) : T(dtSymbolsPerWeek);
  AList.Clear();
  // A larger capacity the list already holds is kept.
  AList.SetCapacity(std::max(AList.Capacity(), TableSize(table)));
  auto t = GetUniTable(SqlText("SELECT idWeek, NrOfSymbols FROM %s ORDER BY idWeek;", {table}));
  for (; !t->Eof(); t->Next())
    AList.Add({static_cast<int>(t->FieldAsInteger(0)), static_cast<int>(t->FieldAsInteger(1))});
  return AList.Count() > 0;
}

// Builds a chart series of weekly totals against years, sharing the span between the first and
// last week's year evenly over the entries.
bool TPMDatabase::SymbolsPerWeekLoad(TPointSeries& ASeries) {
  ASeries.Clear();
  if (TableSize(dtSymbolsPerWeek) == 0) return false;
  TSymbolsPerWeekList list;
  if (!SymbolsPerWeekLoad(list, false)) return false;
  const int n = list.Count();
  const double first =
      TTradeDate::Date(static_cast<std::uint16_t>(list.begin()[0].idWeek), 5).Year();
  const double last =
      TTradeDate::Date(static_cast<std::uint16_t>(list.begin()[n - 1].idWeek), 5).Year();
  // A single week has no spread to share out; it sits at its own year.
  const double step = n > 1 ? (last - first) / (n - 1) : 0.0;
  // x is first + idWeek × step. Weeks 0 to 520 with years 2000 and 2010 give a step of 10/520, so
  // week 260 lands at 2005.
  for (const TFSymbolsPerWeek& e : list) ASeries.Add(first + e.idWeek * step, e.NrOfSymbols);
  return ASeries.Count() > 0;
}

}  // namespace orv
