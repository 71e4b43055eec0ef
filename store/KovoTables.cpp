#include "store/KovoTables.h"

#include <filesystem>

#include "store/SQLite3Database.h"

namespace fs = std::filesystem;

namespace orv {

namespace {

constexpr std::int64_t InitializedCompanies = 1000;

void CreateFolderOf(const std::string& APath) {
  fs::path folder = fs::path(APath).parent_path();
  if (!folder.empty()) fs::create_directories(folder);
}

}  // namespace

const char* KovoTableErrorName(TKovoTableError AError) {
  switch (AError) {
    case TKovoTableError::deNoError: return "deNoError";
    case TKovoTableError::deNotFound: return "deNotFound";
    case TKovoTableError::deVersion: return "deVersion";
    case TKovoTableError::deInitialized: return "deInitialized";
    case TKovoTableError::deCreate: return "deCreate";
    case TKovoTableError::deUpgrade: return "deUpgrade";
  }
  return "unknown";
}

std::string VersionAsString(std::uint16_t AVersion) {
  return std::to_string(AVersion >> 8) + "." + std::to_string(AVersion & 0xFF);
}

std::string KovoVersion() { return VersionAsString(RequiredDatabaseVersion); }

bool DatabaseFileExists(const std::string& APath) {
  std::error_code ec;
  return !APath.empty() && fs::exists(APath, ec) && !fs::is_directory(APath, ec);
}

std::uint16_t TKovoTables::GetUserVersion(TSQLite3DatabaseExt& ADb) {
  return static_cast<std::uint16_t>(ADb.GetTableValue("PRAGMA user_version;"));
}

void TKovoTables::SetUserVersion(TSQLite3DatabaseExt& ADb, std::uint16_t AValue) {
  ADb.ExecSQL("PRAGMA user_version=" + std::to_string(AValue) + ";");
}

bool TKovoTables::TableExists(TSQLite3DatabaseExt& ADb, TDBTables ATable) {
  return ADb.TableExists(TableName(ATable));
}

TKovoTableError TKovoTables::CreateDatabase(const std::string& APath) {
  try {
    std::error_code ec;
    if (fs::is_directory(APath, ec)) return TKovoTableError::deCreate;
    if (fs::exists(APath, ec)) fs::remove(APath);
    CreateFolderOf(APath);
    TSQLite3DatabaseExt db(APath);
    for (int i = 0; i < DBTablesCount; ++i)
      if (Required(DBTableAt(i))) db.ExecSQL(GetTableSQL(DBTableAt(i)));
    SetUserVersion(db, RequiredDatabaseVersion);
    return TKovoTableError::deInitialized;
  } catch (const std::exception&) {
    return TKovoTableError::deCreate;
  }
}

TKovoTableError TKovoTables::VerifyDatabase(TSQLite3DatabaseExt& ADb) {
  if (GetUserVersion(ADb) != RequiredDatabaseVersion) return TKovoTableError::deVersion;
  return IsInitialized(ADb) ? TKovoTableError::deNoError : TKovoTableError::deInitialized;
}

bool TKovoTables::IsInitialized(TSQLite3DatabaseExt& ADb) {
  // A missing Companies table counts as empty; it is created below.
  std::int64_t companies = 0;
  if (TableExists(ADb, TDBTables::dtCompanies))
    companies = ADb.GetTableValue("SELECT COUNT(*) FROM " + TableName(TDBTables::dtCompanies) + ";");
  // A current file that lost a table is repaired on every check.
  for (int i = 0; i < DBTablesCount; ++i) {
    TDBTables t = DBTableAt(i);
    if (Required(t) && !TableExists(ADb, t)) ADb.ExecSQL(GetTableSQL(t));
  }
  return companies > InitializedCompanies;
}

TKovoTableError TKovoTables::Verify(const std::string& APath, std::uint16_t& AVersion) {
  AVersion = 0;
  if (!DatabaseFileExists(APath)) return TKovoTableError::deNotFound;
  TSQLite3DatabaseExt db(APath);
  TKovoTableError result = VerifyDatabase(db);
  AVersion = GetUserVersion(db);
  return result;
}

TKovoTableError TKovoTables::Execute(const std::string& APath, bool VerifyOnly) {
  if (!VerifyOnly) return CreateDatabase(APath);
  if (!DatabaseFileExists(APath)) return TKovoTableError::deNotFound;
  CreateFolderOf(APath);
  TSQLite3DatabaseExt db(APath);
  return VerifyDatabase(db);
}

TKovoTableError TKovoTables::GetInfo(TSQLite3DatabaseExt& ADb, TRestoreInfo& AInfo) {
  auto t = ADb.GetUniTable("SELECT Date,DBVersion,Provider,SWVersion,Comment FROM " +
                           TableName(TDBTables::dtRestore) + ";");
  AInfo = TRestoreInfo{};
  if (t->Eof()) return TKovoTableError::deNotFound;
  AInfo.Datum = t->FieldAsDouble(0);
  AInfo.DBVersion = static_cast<int>(t->FieldAsInteger(1));
  AInfo.Provider = static_cast<int>(t->FieldAsInteger(2));
  AInfo.SWVersion = t->FieldAsString(3);
  AInfo.Comment = t->FieldAsString(4);
  return TKovoTableError::deNoError;
}

TKovoTableError TKovoTables::Info(TRestoreInfo& AInfo, const std::string& APath) {
  AInfo = TRestoreInfo{};
  if (!DatabaseFileExists(APath)) return TKovoTableError::deNotFound;
  TSQLite3DatabaseExt db(APath);
  return GetInfo(db, AInfo);
}

}  // namespace orv
