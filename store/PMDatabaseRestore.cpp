// The database object's backup description (the Restore row), compaction and
// integrity check.
#include "core/DateTime.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "store/SqlText.h"

namespace orv {

using enum TDBTables;

namespace {
constexpr const char* ProgramVersion = "4.4.4";
}

void TPMDatabase::RestoreSave(TRestoreInfo& AInfo) {
  RestoreStamp(AInfo);
  RestoreWrite(AInfo);
}

void TPMDatabase::RestoreStamp(TRestoreInfo& AInfo) {
  AInfo.Datum = NowLocal();
  AInfo.Provider = static_cast<int>(FProvider);
  // The file's own version, not the program's: a copy of a file that was never
  // upgraded must not claim a layout it does not have.
  AInfo.DBVersion = GetUserVersion();
  AInfo.SWVersion = ProgramVersion;
}

void TPMDatabase::RestoreWrite(const TRestoreInfo& AInfo) {
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM %s;", {T(dtRestore)}));
  ExecSQL(
      SqlText("INSERT INTO [%s] (Date,DBVersion,Provider,SWVersion,Comment) VALUES (?,?,?,?,?);",
              {T(dtRestore)}),
      AInfo.Datum, AInfo.DBVersion, AInfo.Provider, AInfo.SWVersion, AInfo.Comment);
  tr.Commit();
}

bool TPMDatabase::RestoreLoad(TRestoreInfo& AInfo) {
  if (TableSize(dtRestore) == 0) return false;
  auto t = GetUniTable(
      SqlText("SELECT Date,DBVersion,Provider,SWVersion,Comment FROM %s;", {T(dtRestore)}));
  if (t->Eof()) return false;
  AInfo.Datum = t->FieldAsDouble(0);
  AInfo.DBVersion = static_cast<int>(t->FieldAsInteger(1));
  AInfo.Provider = static_cast<int>(t->FieldAsInteger(2));
  AInfo.SWVersion = t->FieldAsString(3);
  AInfo.Comment = t->FieldAsString(4);
  return true;
}

bool TPMDatabase::VacuumDue(std::int64_t AInitialSize, std::int64_t ACurrentSize) {
  return AInitialSize != 0 && AInitialSize * 3 < ACurrentSize;
}

bool TPMDatabase::Vacuum() {
  const std::int64_t initial = GetInitialDiskSize();
  if (initial != 0 && !VacuumDue(initial, GetDiskSize())) return false;
  const bool compact = initial != 0;
  // SQLite refuses VACUUM inside a transaction and rolls a failed one back
  // (full disk): the exception leaves file and recorded size untouched.
  if (compact) ExecSQL("VACUUM;");
  Updates_SetInitDBsize();
  return compact;
}

bool TPMDatabase::IntegrityCheck(std::vector<std::string>* ALines) {
  std::vector<std::string> lines;
  try {
    for (auto t = GetUniTable("pragma integrity_check"); !t->Eof(); t->Next())
      lines.push_back(t->FieldAsString(0));
  } catch (const EDatabaseError& e) {
    // A file too damaged to be checked has failed the check.
    lines = {e.what()};
    if (ALines) *ALines = std::move(lines);
    return false;
  }
  const bool ok = lines.size() == 1 && lines[0] == "ok";
  if (ALines) *ALines = std::move(lines);
  return ok;
}

}  // namespace orv
