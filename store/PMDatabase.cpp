// The database object itself: opening, reloading its caches, the generic table
// operations, versions, table backups, the provider and the diagnostic log.
#include "store/PMDatabase.h"

#include <algorithm>
#include <filesystem>

#include "core/DateTime.h"
#include "core/MyIniFile.h"
#include "store/BackupCopy.h"
#include "store/KovoTables.h"
#include "store/SqlText.h"

namespace orv {

using enum TDBTables;

namespace {

// The file the object opens: the one given, or the configured one. The check
// comes first because opening a missing file would create it.
std::string ExistingDatabasePath(const std::string& AFileName) {
  std::string path = AFileName.empty() ? TMyIniFile::GetDatabasePath() : AFileName;
  if (!DatabaseFileExists(path)) throw EDatabaseError("Database not found: '" + path + "'");
  return path;
}

}  // namespace

TPMDatabase::TPMDatabase(const std::string& AFileName)
    : TSQLite3DatabaseExt(ExistingDatabasePath(AFileName)) {
  // Copies a killed restore or create left beside the file go.
  RemoveLeftovers(FileName());
  AfterRestore();
}

TPMDatabase::~TPMDatabase() {
  try {
    SettingsUISave();
  } catch (const std::exception&) {
    // A file that cannot take the row (read-only, older layout) keeps its old one.
  }
}

void TPMDatabase::AfterRestore() {
  // Only reads and the object's own rows: the tables are repaired by
  // RepairTables, which a collection or the upgrade calls.
  SettingsLoad(fSettings);
  SettingsUILoad();
  YahooCookieLoad(FYahooCookie);
  FProvider = GetProvider();
  BrokerSelect();
  ZLogClear(false);
}

// ---------------------------------------------------------------- generic

int TPMDatabase::TableSize(TDBTables ATable) { return TableSize(T(ATable)); }

int TPMDatabase::TableSize(const std::string& AName) {
  if (!TableExists(AName)) return 0;
  return static_cast<int>(GetTableValue(SqlText("SELECT COUNT(*) FROM %s;", {AName})));
}

void TPMDatabase::ClearTable(const std::string& AName) {
  if (TableExists(AName)) ExecSQL(SqlText("DELETE FROM %s;", {AName}));
}

void TPMDatabase::ClearTable(TDBTables ATable) {
  ClearTable(T(ATable));
  if (ATable == dtQuotes) ClearTable(T(dtCompanyHistory));
}

bool TPMDatabase::TableList(std::vector<std::string>& AList) {
  AList.clear();
  if (TableSize(dtRestore) == 0) return false;
  auto t = GetUniTable("SELECT name FROM sqlite_master WHERE TYPE='table';");
  for (; !t->Eof(); t->Next()) AList.push_back(t->FieldAsString(0));
  std::sort(AList.begin(), AList.end());
  return !AList.empty();
}

std::int64_t TPMDatabase::GetDiskSize() const {
  std::error_code ec;
  auto size = std::filesystem::file_size(FileName(), ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

std::int64_t TPMDatabase::GetInitialDiskSize() {
  return GetTableValue(SqlText("SELECT InitDBsize FROM [%s];", {T(dtYahooUpdate)}));
}

void TPMDatabase::RepairTables() {
  TKovoTables::CreateMissingTables(*this);
  UpdateVersion();
  const std::string& settings = T(dtSettings);
  // Columns added since older versions; Quotes.MAR came with QuotesMAR.
  if (!ColumnExists(settings, "QuotesMAR")) {
    ExecSQL(
        SqlText("ALTER TABLE %s ADD COLUMN %s BOOLEAN DEFAULT FALSE;", {settings, "QuotesMAR"}));
    if (TableExists(T(dtQuotes)) && !ColumnExists(T(dtQuotes), "MAR"))
      ExecSQL(SqlText("ALTER TABLE %s ADD COLUMN %s REAL DEFAULT 0;", {T(dtQuotes), "MAR"}));
  }
  if (!ColumnExists(settings, "QuotesTableSize"))
    ExecSQL(
        SqlText("ALTER TABLE %s ADD COLUMN %s INTEGER DEFAULT 0;", {settings, "QuotesTableSize"}));
}

void TPMDatabase::UpdateVersion() {
  // An older or partial file without the table gets it from the upgrade.
  if (!TableExists(T(dtSP500))) return;
  for (const char* column : {"USPM", "DJIAM"})
    if (!ColumnExists(T(dtSP500), column))
      ExecSQL(SqlText("ALTER TABLE %s ADD COLUMN %s REAL DEFAULT 0;", {T(dtSP500), column}));
}

// ---------------------------------------------------------------- version

std::uint16_t TPMDatabase::GetUserVersion() { return TKovoTables::GetUserVersion(*this); }

void TPMDatabase::SetUserVersion(std::uint16_t AValue) {
  // The file's version and the Restore row's change together: a kill between
  // them would leave a file that says it is upgraded and a row that says not.
  std::unique_ptr<TTransaction> tr;
  if (!InTransaction()) tr = std::make_unique<TTransaction>(*this);
  TKovoTables::SetUserVersion(*this, AValue);
  if (TableSize(dtRestore) > 0)
    ExecSQL(SqlText("UPDATE [%s] SET DBVersion=?;", {T(dtRestore)}), static_cast<int>(AValue));
  if (tr) tr->Commit();
}

bool TPMDatabase::GetInitialized() { return TableSize(dtYahooUpdate) > 0; }

void TPMDatabase::SetInitialized(bool) { ClearTable(dtYahooUpdate); }

// ---------------------------------------------------------------- table backups

std::string TPMDatabase::BackupName(TDBTables ATable) { return T(ATable) + "_Backup"; }

bool TPMDatabase::BackupCreate(TDBTables ATable) {
  const std::string& name = T(ATable);
  const std::string backup = BackupName(ATable);
  if (!TableExists(backup)) {
    if (TableSize(ATable) == 0) return false;
    ExecSQL(SqlText("ALTER TABLE %s RENAME TO %s;", {name, backup}));
  }
  // A backup that survived an interrupted run is kept; the current contents go.
  if (TableExists(name))
    ClearTable(ATable);
  else
    ExecSQL(GetTableSQL(ATable));
  return BackupAvailable(ATable);
}

bool TPMDatabase::BackupDestroy(TDBTables ATable) {
  ExecSQL(SqlText("DROP TABLE IF EXISTS %s;", {BackupName(ATable)}));
  return true;
}

bool TPMDatabase::BackupAvailable(TDBTables ATable) { return TableExists(BackupName(ATable)); }

// ---------------------------------------------------------------- other tables

bool TPMDatabase::DBdatesLoad(TFDBdates& ADates) {
  ADates = TFDBdates();
  if (TableSize(dtDBdates) == 0) return false;
  auto t = GetUniTable(SqlText("SELECT sectors,companies FROM %s;", {T(dtDBdates)}));
  if (t->Eof()) return false;
  ADates.sectors = static_cast<int>(t->FieldAsInteger(0));
  ADates.companies = static_cast<int>(t->FieldAsInteger(1));
  return true;
}

void TPMDatabase::DBdatesSave(const TFDBdates& ADates) {
  TTransaction tr(*this);
  if (TableSize(dtDBdates) > 0) ExecSQL(SqlText("DELETE FROM %s;", {T(dtDBdates)}));
  ExecSQL(SqlText("INSERT INTO %s (sectors,companies) VALUES (?,?);", {T(dtDBdates)}),
          ADates.sectors, ADates.companies);
  tr.Commit();
}

const char* TPMDatabase::ProviderName(TProvider AProvider) { return ProviderLongName(AProvider); }

TProvider TPMDatabase::GetProvider() {
  if (TableSize(dtProvider) == 0) return prNone;
  return static_cast<TProvider>(
      GetTableValue(SqlText("SELECT idProvider FROM %s;", {T(dtProvider)})));
}

void TPMDatabase::WriteProvider(TProvider AProvider) {
  if (TableSize(dtProvider) == 0)
    ExecSQL(SqlText("INSERT INTO %s DEFAULT VALUES;", {T(dtProvider)}));
  ExecSQL(SqlText("UPDATE [%s] SET idProvider=?,Name=?;", {T(dtProvider)}),
          static_cast<int>(AProvider), ProviderName(AProvider));
  FProvider = AProvider;
}

void TPMDatabase::ProviderSave(TProvider AProvider) {
  TTransaction tr(*this);
  // Stamps say which files the stored data came from; another provider's
  // data did not.
  if (AProvider != FProvider) {
    ClearTable(PriceFilesTable);
    PriceFolderSignatureSave(std::string());
  }
  WriteProvider(AProvider);
  tr.Commit();
}

void TPMDatabase::ProviderInit() {
  const TProvider keep = FProvider;
  TTransaction tr(*this);
  for (int i = 0; i < DBTablesCount; ++i) ClearTable(DBTableAt(i));
  // Emptied data must be read again from unchanged files.
  ClearTable(PriceFilesTable);
  PriceFolderSignatureSave(std::string());
  WriteProvider(keep);
  tr.Commit();
}

// ---------------------------------------------------------------- diagnostic log

void TPMDatabase::ZLog(const std::string& ACaption, const std::string& AComment) {
  TLock lock(FCS);
  ExecSQL(SqlText("INSERT INTO %s (Timestamp,Caption,Comment) VALUES (?,?,?);", {T(dtZLog)}),
          NowLocal(), ACaption, AComment);
}

void TPMDatabase::ZLogClear(bool AEraseAll) {
  TLock lock(FCS);
  if (AEraseAll) {
    ClearTable(dtZLog);
    return;
  }
  const int rows = TableSize(dtZLog);
  if (rows > ZLogMaxRows)
    ExecSQL(SqlText("DELETE FROM %s WHERE rowid IN (SELECT rowid from %s LIMIT ?);",
                    {T(dtZLog), T(dtZLog)}),
            rows - ZLogMaxRows);
}

void TPMDatabase::ZStocklistClear() { ClearTable(T(dtZStocklist)); }

}  // namespace orv
