// The index weeks: the SP500 table (or its backup while a rebuild runs).
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/DateTime.h"
#include "store/PMDatabase.h"
#include "store/SqlText.h"

namespace orv {

using enum TDBTables;

namespace {
// Weekday bits of SP500.TradingDays: bit n-1 for weekday n (Monday = 1).
bool IsTradingDay(std::int64_t ATradingDays, int AWeekDay) {
  return (ATradingDays >> (AWeekDay - 1)) & 1;
}

// "yyyymmdd" of weekday ADay of week AWeek; weekday 0 (a week without a last
// trading day) is the Sunday before. Computed on day numbers, so week 0's
// Sunday (before the trade-date origin) does not wrap around.
std::string WeekDayText(int AWeek, int ADay) {
  int y = 0, m = 0, d = 0;
  TryDecodeDate(TTradeDate::OriginDateTime + AWeek * 7.0 + ADay - 1, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}
}  // namespace

int TPMDatabase::SP500LastWeek() {
  const std::string backup = BackupName(dtSP500);
  const std::string& table = TableExists(backup) ? backup : T(dtSP500);
  return static_cast<int>(
      GetTableValue(SqlText("SELECT idWeek FROM %s ORDER BY idWeek DESC;", {table})));
}

bool TPMDatabase::SP500Load(TSP500WeekData& AData) {
  const std::string backup = BackupName(dtSP500);
  const std::string& table = TableExists(backup) ? backup : T(dtSP500);
  AData.Reset(0);
  if (TableSize(table) == 0) return false;
  AData.Reset(SP500LastWeek() + 1);
  bool mondays = true;
  auto t = GetUniTable(SqlText(
      "SELECT idWeek,TradingDays,FirstTradingDay,LastTradingDay,USPF,DJIA,USPM,DJIAM FROM %s;",
      {table}));
  for (; !t->Eof(); t->Next()) {
    const std::int64_t week = t->FieldAsInteger(0);
    if (week < 0 || week >= AData.Count) continue;
    TSP500WeekRecord& r = AData.Week[static_cast<std::size_t>(week)];
    r.TradingDays = static_cast<std::uint8_t>(t->FieldAsInteger(1));
    r.FirstTradingDay = static_cast<std::uint8_t>(t->FieldAsInteger(2));
    r.Last_TradingDay = static_cast<std::uint8_t>(t->FieldAsInteger(3));
    r.SP500F = t->FieldAsDouble(4);
    r.DJIAF = t->FieldAsDouble(5);
    r.SP500M = t->FieldAsDouble(6);
    r.DJIAM = t->FieldAsDouble(7);
    if (r.SP500M == 0 || r.DJIAM == 0) mondays = false;
  }
  // False tells the index series that the Monday values must be built.
  return mondays;
}

void TPMDatabase::SP500Save(const TSP500WeekData& AData) {
  const int count = std::min<int>(AData.Count, static_cast<int>(AData.Week.size()));
  if (count <= 0) return;
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM %s;", {T(dtSP500)}));
  auto st = Prepare(SqlText(
      "INSERT INTO [%s] (Friday,idWeek,TradingDays,FirstTradingDay,LastTradingDay,USPF,DJIA,USPM,"
      "DJIAM) VALUES (?,?,?,?,?,?,?,?,?);",
      {T(dtSP500)}));
  for (int w = 0; w < count; ++w) {
    const TSP500WeekRecord& r = AData.Week[static_cast<std::size_t>(w)];
    const std::string friday = WeekDayText(w, r.Last_TradingDay);
    st->BindAll(friday, w, static_cast<int>(r.TradingDays), static_cast<int>(r.FirstTradingDay),
                static_cast<int>(r.Last_TradingDay), r.SP500F, r.DJIAF, r.SP500M, r.DJIAM);
    st->StepRow();
  }
  st.reset();
  tr.Commit();
}

void TPMDatabase::SP500Save(int ALastTradingDay, int ALastWeek) {
  ExecSQL(SqlText("UPDATE OR IGNORE %s SET LastTradingDay=? WHERE idWeek=?;", {T(dtSP500)}),
          ALastTradingDay, ALastWeek);
}

TTradeDate TPMDatabase::SP500LastTradingday() {
  auto t =
      GetUniTable(SqlText("SELECT idWeek,TradingDays FROM %s ORDER BY idWeek DESC;", {T(dtSP500)}));
  if (t->Eof() || t->FieldAsInteger(0) == 0) return TTradeDate();
  const auto week = static_cast<std::uint16_t>(t->FieldAsInteger(0));
  const std::int64_t days = t->FieldAsInteger(1);
  for (int d = 5; d >= 1; --d)
    if (IsTradingDay(days, d)) return TTradeDate::Date(week, static_cast<std::uint8_t>(d));
  return TTradeDate();
}

}  // namespace orv
