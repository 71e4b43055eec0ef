// orvandel-cli quotes DB SYMBOL: the stored weeks of one symbol as CSV. While
// a collection's backup exists it holds the complete data, so it is read.
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "store/SqlText.h"

namespace orv::cli {

using enum TDBTables;

namespace {

// The shortest text that reads back as the same double.
std::string Number(double AValue) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, AValue);
  return std::string(text, r.ptr);
}

std::string DayText(TTradeDate ADate) {
  if (!ADate.IsValid()) return {};
  int y = 0, m = 0, d = 0;
  if (!TryDecodeDate(ADate.AsDate(), y, m, d)) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
  return text;
}

}  // namespace

int QuotesCommand(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  if (AArgs.size() != 2 || AArgs[0].empty() || AArgs[1].empty())
    throw EUsage("expects two arguments: DB SYMBOL");
  // The message of a missing file stays the one this command always gave.
  if (!DatabaseFileExists(AArgs[0]))
    throw std::runtime_error("Database not found: '" + AArgs[0] + "'");
  auto opened = OpenDatabase(AArgs[0]);
  TPMDatabase& db = *opened;
  TSnP500 calendar;
  calendar.Load(db);
  const std::string table =
      db.BackupAvailable(dtQuotes) ? TPMDatabase::BackupName(dtQuotes) : TableName(dtQuotes);
  auto t = db.GetUniTable(
      SqlText("SELECT idWeek,WeekStatus,ADTL,USPM,ASPM,CSplitM,CDivM,USPF,ASPF,CSplitF,CDivF,"
              "Risk,MAR FROM %s WHERE Symbol=? ORDER BY idWeek;",
              {table}),
      AArgs[1]);
  AOut
      << "idWeek,Friday,WeekStatus,ADTL,USPM,ASPM,CSplitM,CDivM,USPF,ASPF,CSplitF,CDivF,Risk,MAR\n";
  int rows = 0;
  for (; !t->Eof(); t->Next(), ++rows) {
    const int week = static_cast<int>(t->FieldAsInteger(0));
    AOut << week << "," << DayText(calendar.LastTradingDate(week)) << "," << t->FieldAsInteger(1);
    for (int c = 2; c <= 12; ++c) AOut << "," << Number(t->FieldAsDouble(c));
    AOut << "\n";
  }
  if (rows == 0) throw std::runtime_error("no weekly quotes for '" + AArgs[1] + "'");
  return 0;
}

}  // namespace orv::cli
