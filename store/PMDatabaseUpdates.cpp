// The data-collection state (YahooUpdate), its results (UpdateErrors,
// UpdateStatistics), the provider session and the stored volatility curve.
#include <cmath>

#include "core/DateTime.h"
#include "store/PMDatabase.h"
#include "store/SqlText.h"

namespace orv {

using enum TDBTables;

// The UPDATE statements in this file only change existing rows and do nothing on an empty table,
// so this makes sure the state table has a row.
void TPMDatabase::Updates_Defaults() {
  if (TableSize(dtYahooUpdate) == 0)
    ExecSQL(SqlText("INSERT INTO %s DEFAULT VALUES;", {T(dtYahooUpdate)}));
}

void TPMDatabase::Updates_Init(bool AIncludeSymbols, bool AIncludeSP500) {
  // One bit stands for each update kind. Asking for both sets bits yuSymbols and yuSP500, and any
  // bit not asked for is cleared.
  int updates = 0;
  if (AIncludeSymbols) updates |= 1 << yuSymbols;
  if (AIncludeSP500) updates |= 1 << yuSP500;
  SetYahooUpdates(updates);
}

void TPMDatabase::SetYahooUpdates(int AUpdates) {
  // There is no WHERE clause, so every row of the state table gets the mask.
  ExecSQL(SqlText("UPDATE %s SET Updates=?;", {T(dtYahooUpdate)}), AUpdates);
}

bool TPMDatabase::Updates_ToDo(TYahooUpdates AUpdate) {
  const std::int64_t updates =
      GetTableValue(SqlText("SELECT Updates FROM [%s];", {T(dtYahooUpdate)}));
  // Shifts the stored mask down by the update's value and keeps the lowest bit.
  return (updates >> static_cast<int>(AUpdate)) & 1;
}

TYahooUpdateState TPMDatabase::Updates_State() {
  return static_cast<TYahooUpdateState>(
      GetTableValue(SqlText("SELECT State FROM [%s];", {T(dtYahooUpdate)})));
}

void TPMDatabase::SetUpdateState(TYahooUpdateState AValue) {
  // Finishing clears the whole to-do mask before the state changes. The two writes are separate
  // statements, not one transaction.
  if (AValue == usDone) SetYahooUpdates(0);
  ExecSQL(SqlText("UPDATE %s SET State=?;", {T(dtYahooUpdate)}), static_cast<int>(AValue));
}

// The column name is pasted into the SQL text, so the wrappers below pass only fixed names. The
// value stored is the local time now.
void TPMDatabase::UpdateNow(const char* AColumn) {
  Updates_Defaults();
  TTransaction tr(*this);
  ExecSQL(SqlText("UPDATE [%s] SET %s=?;", {T(dtYahooUpdate), AColumn}), NowLocal());
  tr.Commit();
}

void TPMDatabase::Updates_SetLastUpdateCompanies() { UpdateNow("LastUpdate_Symbols"); }
void TPMDatabase::Updates_SetLastUpdateHistorical() { UpdateNow("LastUpdate_Historical"); }
void TPMDatabase::Updates_SetLastUpdateSP500() { UpdateNow("LastUpdate_SP500Constituents"); }

// Records the current file size. Vacuum calls this after compacting, and also when no size was
// recorded yet.
void TPMDatabase::Updates_SetInitDBsize() {
  Updates_Defaults();
  ExecSQL(SqlText("UPDATE [%s] SET InitDBsize=?;", {T(dtYahooUpdate)}), GetDiskSize());
}

TDateTime TPMDatabase::Updates_GetLastUpdateHistorical() {
  // Read as a double, so the time of day is kept.
  return GetTableDouble(SqlText("SELECT LastUpdate_Historical FROM %s;", {T(dtYahooUpdate)}));
}

TFYahooUpdate TPMDatabase::YahooUpdateLoad() {
  Updates_Defaults();
  TFYahooUpdate u;
  auto t = GetUniTable(SqlText(
      "SELECT LastUpdate_Symbols,LastUpdate_Historical,LastUpdate_SP500Constituents,InitDBsize "
      "FROM [%s];",
      {T(dtYahooUpdate)}));
  // If the row is missing, the fields keep their default values.
  if (!t->Eof()) {
    u.LastUpdate_Symbols = t->FieldAsDouble(0);
    u.LastUpdate_Historical = t->FieldAsDouble(1);
    u.LastUpdate_SP500Constituents = t->FieldAsDouble(2);
    u.InitDBsize = t->FieldAsInteger(3);
  }
  return u;
}

TTradeDate TPMDatabase::YahooUpdateDate() {
  // Read as a whole number, so only the day is passed to FromDate.
  const std::int64_t day =
      GetTableValue(SqlText("SELECT LastUpdate_Historical FROM [%s];", {T(dtYahooUpdate)}));
  return TTradeDate::FromDate(static_cast<double>(day));
}

void TPMDatabase::UpdateErrorsSave(TUpdateErrorList& AList) {
  // An empty list leaves the stored errors in place. Otherwise the caller's list is sorted and
  // replaces the table.
  if (AList.Count() == 0) return;
  AList.Sort(ASC);
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM %s;", {T(dtUpdateErrors)}));
  auto st = Prepare(SqlText(
      "INSERT INTO %s (Symbol,ErrorCode,StatusCode,Reason,Parser,Event) VALUES (?,?,?,?,?,?);",
      {T(dtUpdateErrors)}));
  for (const TFUpdateError& e : AList) {
    // Parser is always written as "CSV", and the event is stored by name.
    st->BindAll(e.Symbol, e.ErrorCode, e.StatusCode, e.Reason, "CSV",
                UpdateErrorEventName(e.Event));
    st->StepRow();
  }
  st.reset();
  tr.Commit();
}

namespace {

const char* const kAsOfColumn = "AsOfDate";

// An empty date is stored as 0, the column's default, which UpdateStatisticsLoad reads back as no
// date.
TDateTime AsOfValue(TTradeDate AAsOf) { return AAsOf.IsValid() ? AAsOf.AsDate() : 0; }

}  // namespace

void TPMDatabase::UpdateStatisticsSave(const TFUpdateStatistics& AStatistics) {
  const std::string& table = T(dtUpdateStatistics);
  // Older programs write the row without the column, which lifts the as-of
  // day: their data runs up to the newest day.
  if (AStatistics.AsOf.IsValid() && !ColumnExists(table, kAsOfColumn))
    ExecSQL(SqlText("ALTER TABLE %s ADD COLUMN %s DATE DEFAULT 0;", {table, kAsOfColumn}));
  // The column check runs again after the possible ALTER, so a column just added is written to.
  const bool asOf = ColumnExists(table, kAsOfColumn);
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM %s;", {table}));
  // llround rounds to the nearest megabyte, with halves going away from zero, so 2.5 becomes 3.
  const std::int64_t received = std::llround(AStatistics.ReceivedMB);
  // The HTML counters are always written as 0; only the CSV counts are kept.
  if (asOf)
    ExecSQL(SqlText("INSERT INTO [%s] (HTMLinvoked,HTMLfailed,CSVinvoked,CSVfailed,ProcessTimeSec,"
                    "ReceivedMB,%s) VALUES (?,?,?,?,?,?,?);",
                    {table, kAsOfColumn}),
            0, 0, AStatistics.CSVinvoked, AStatistics.CSVfailed, AStatistics.ProcesstimeSec,
            received, AsOfValue(AStatistics.AsOf));
  else
    ExecSQL(SqlText("INSERT INTO [%s] (HTMLinvoked,HTMLfailed,CSVinvoked,CSVfailed,ProcessTimeSec,"
                    "ReceivedMB) VALUES (?,?,?,?,?,?);",
                    {table}),
            0, 0, AStatistics.CSVinvoked, AStatistics.CSVfailed, AStatistics.ProcesstimeSec,
            received);
  tr.Commit();
  ReloadSettings();
}

void TPMDatabase::UpdateStatisticsLoad(TFUpdateStatistics& AStatistics) {
  // Cleared first, so every early return leaves an empty record.
  AStatistics.Clear();
  const std::string& table = T(dtUpdateStatistics);
  if (TableSize(dtUpdateStatistics) == 0) return;
  // A missing AsOfDate column is replaced by the literal 0, which keeps index 4 in place and reads
  // as no date.
  auto t = GetUniTable(SqlText("SELECT CSVinvoked,CSVfailed,ProcessTimeSec,ReceivedMB,%s FROM %s;",
                               {ColumnExists(table, kAsOfColumn) ? kAsOfColumn : "0", table}));
  if (t->Eof()) return;
  AStatistics.CSVinvoked = static_cast<int>(t->FieldAsInteger(0));
  AStatistics.CSVfailed = static_cast<int>(t->FieldAsInteger(1));
  AStatistics.ProcesstimeSec = static_cast<int>(t->FieldAsInteger(2));
  AStatistics.ReceivedMB = static_cast<double>(t->FieldAsInteger(3));
  const double asOf = t->FieldAsDouble(4);
  AStatistics.AsOf = asOf > 0 ? TTradeDate::FromDate(asOf) : TTradeDate();
}

TTradeDate TPMDatabase::DataAsOf() {
  TFUpdateStatistics statistics;
  UpdateStatisticsLoad(statistics);
  return statistics.AsOf;
}

void TPMDatabase::DataAsOfSave(TTradeDate AAsOf) {
  TFUpdateStatistics statistics;
  UpdateStatisticsLoad(statistics);
  // An unchanged date writes nothing. Otherwise the row is rewritten with the counters just
  // loaded, so ReceivedMB is already a whole number.
  if (statistics.AsOf == AAsOf) return;
  statistics.AsOf = AAsOf;
  UpdateStatisticsSave(statistics);
}

bool TPMDatabase::YahooCookieLoad(TCookie& ACookie) {
  // Loading does not change the cached FYahooCookie.
  ACookie.Clear();
  // An older file without the state table simply has no session.
  if (!TableExists(T(dtYahooUpdate))) return false;
  auto t = GetUniTable(SqlText("SELECT Cookie, Crumb, Expires FROM %s;", {T(dtYahooUpdate)}));
  if (!t->Eof()) {
    ACookie.Value = t->FieldAsString(0);
    ACookie.crumb = t->FieldAsString(1);
    ACookie.expires = t->FieldAsDouble(2);
  }
  // A stored session that is not valid is cleared and reported as absent.
  if (ACookie.IsValid()) return true;
  ACookie.Clear();
  return false;
}

void TPMDatabase::YahooCookieSave(const TCookie& ACookie, bool AClear) {
  // Without AClear, an invalid cookie is ignored. With AClear, the value and crumb are blanked but
  // the expiry is kept.
  if (!AClear && !ACookie.IsValid()) return;
  TCookie cookie = ACookie;
  if (AClear) {
    cookie.Value.clear();
    cookie.crumb.clear();
  }
  // If the value and crumb match the last saved session, the write is skipped even when the expiry
  // differs.
  if (cookie.Value == FYahooCookie.Value && cookie.crumb == FYahooCookie.crumb) return;
  TTransaction tr(*this);
  ExecSQL(SqlText("UPDATE %s SET Cookie=?,Crumb=?,Expires=?;", {T(dtYahooUpdate)}), cookie.Value,
          cookie.crumb, cookie.expires);
  tr.Commit();
  FYahooCookie = cookie;
}

bool TPMDatabase::VolatilitySave(const TPointSeries& ASeries) {
  // At least ten points are needed; a shorter series leaves the stored curve untouched.
  if (ASeries.Count() <= 9) return false;
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM %s;", {T(dtVolatility)}));
  auto st = Prepare(SqlText("INSERT INTO %s (Date,Value) VALUES (?,?);", {T(dtVolatility)}));
  for (const TSeriesPoint& p : ASeries.Points()) {
    st->BindAll(p.X, p.Y);
    st->StepRow();
  }
  st.reset();
  tr.Commit();
  return true;
}

bool TPMDatabase::VolatilityLoad(TPointSeries& ASeries) {
  ASeries.Clear();
  // There is no ORDER BY, so points come back in the table's own order.
  auto t = GetUniTable(SqlText("SELECT Date,Value FROM %s;", {T(dtVolatility)}));
  for (; !t->Eof(); t->Next()) ASeries.Add(t->FieldAsDouble(0), t->FieldAsDouble(1));
  return ASeries.Count() > 0;
}

}  // namespace orv
