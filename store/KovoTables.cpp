#include "store/KovoTables.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "core/FileIO.h"
#include "store/BackupCopy.h"
#include "store/SQLite3Database.h"

namespace fs = std::filesystem;

namespace orv {

namespace {

constexpr std::int64_t InitializedCompanies = 1000;

// Opens a file for a check: a lock held elsewhere is waited for briefly.
std::unique_ptr<TSQLite3DatabaseExt> OpenForCheck(const std::string& APath) {
  auto db = std::make_unique<TSQLite3DatabaseExt>(APath);
  db->BusyTimeout(DatabaseBusyWaitMs);
  return db;
}

// The outcomes that say the file is someone's database we must not touch:
// locked by another connection, or not ours to open. False for the rest
// (no database at all, damaged, I/O errors), which the caller handles.
bool InUseOrNoAccess(const EDatabaseError& AError, const std::string& APath,
                     TKovoTableError& AResult) {
  switch (AError.Code() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      AResult = TKovoTableError::deInUse;
      return true;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      AResult = TKovoTableError::deNoAccess;
      return true;
    case SQLITE_CANTOPEN:
      if (::access(APath.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
        AResult = TKovoTableError::deNoAccess;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// A name beside APath that no other creation of this process uses.
std::string TemporaryNameBeside(const std::string& APath) {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    std::string name =
        APath + ".new" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(name, ec))) return name;
  }
}

// Creates the missing folders of APath's folder; answers the outermost one it
// created (empty when none), so a failed creation can take them away again.
fs::path CreateFolderOf(const std::string& APath) {
  fs::path folder = fs::path(APath).parent_path();
  if (folder.empty()) return {};
  fs::path outermost;
  std::error_code ec;
  for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    outermost = p;
    if (p == p.parent_path()) break;
  }
  fs::create_directories(folder);
  return outermost;
}

// The tables every file of this program has had since version 4.0. A table
// may stand under its backup name while a collection or an upgrade runs.
constexpr TDBTables SignatureTables[] = {
    TDBTables::dtCompanies, TDBTables::dtGameplans,  TDBTables::dtQuotes,
    TDBTables::dtSP500,     TDBTables::dtWatchLists, TDBTables::dtWatchlistDetails,
    TDBTables::dtSettings,
};

TDatabaseFileCheck Classify(std::uint16_t AVersion, const std::set<std::string>& ATables) {
  TDatabaseFileCheck r;
  r.Version = AVersion;
  r.Kind = TDatabaseKind::dkNotOurs;
  if (ATables.empty()) {
    r.Reason = "the file holds no tables";
    return r;
  }
  for (TDBTables t : SignatureTables) {
    const std::string& name = TableName(t);
    if (!ATables.contains(name) && !ATables.contains(name + "_Backup")) {
      r.Reason = "the table " + name + " is missing";
      return r;
    }
  }
  if (AVersion == RequiredDatabaseVersion)
    r.Kind = TDatabaseKind::dkCurrent;
  else if (AVersion > RequiredDatabaseVersion)
    r.Kind = TDatabaseKind::dkNewer;
  else if (AVersion == UpgradableDatabaseVersion)
    r.Kind = TDatabaseKind::dkOlder;
  else
    r.Reason = "its version is " + VersionAsString(AVersion);
  return r;
}

}  // namespace

TDatabaseFileCheck CheckDatabaseLayout(TSQLite3DatabaseExt& ADb) {
  const std::uint16_t version = TKovoTables::GetUserVersion(ADb);
  std::set<std::string> tables;
  for (auto t = ADb.GetUniTable("SELECT name FROM sqlite_master WHERE type='table';"); !t->Eof();
       t->Next())
    tables.insert(t->FieldAsString(0));
  return Classify(version, tables);
}

TDatabaseFileCheck CheckDatabaseFile(const std::string& APath) {
  TDatabaseFileCheck r;
  if (!DatabaseFileExists(APath)) return r;
  try {
    auto db = OpenForCheck(APath);
    return CheckDatabaseLayout(*db);
  } catch (const EDatabaseError& e) {
    TKovoTableError refused;
    if (InUseOrNoAccess(e, APath, refused)) {
      r.Kind =
          refused == TKovoTableError::deInUse ? TDatabaseKind::dkInUse : TDatabaseKind::dkNoAccess;
      if (r.Kind == TDatabaseKind::dkInUse) r.Reason = DatabaseLockHolder(APath);
      return r;
    }
    // Not a database at all, or one too damaged to read its table list.
    r.Kind = TDatabaseKind::dkNotOurs;
    r.Reason = e.Code() != 0 ? sqlite3_errstr(e.Code()) : e.what();
    return r;
  }
}

std::string DatabaseLockHolder(const std::string& APath) {
  struct stat st;
  if (::stat(APath.c_str(), &st) != 0) return {};
  std::ifstream in("/proc/locks");
  std::string line;
  // "1: POSIX  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; waiters read "1: -> POSIX ...".
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, kind, advisory, mode, device;
    long pid = 0;
    if (!(fields >> id >> kind)) continue;
    if (kind == "->" && !(fields >> kind)) continue;
    if (!(fields >> advisory >> mode >> pid >> device)) continue;
    const auto colon = device.find_last_of(':');
    if (pid <= 0 || pid == ::getpid() || colon == std::string::npos ||
        device.substr(colon + 1) != std::to_string(st.st_ino))
      continue;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (std::getline(comm, name) && !name.empty()) return name;
  }
  return {};
}

std::string DatabaseInUseText(const std::string& APath) {
  const std::string holder = DatabaseLockHolder(APath);
  return "The database is in use by another program" + (holder.empty() ? "" : " (" + holder + ")");
}

std::string NotOurDatabaseText(const std::string& APath) {
  return APath + " is not an Orvandel database";
}

const char* KovoTableErrorName(TKovoTableError AError) {
  switch (AError) {
    case TKovoTableError::deNoError:
      return "deNoError";
    case TKovoTableError::deNotFound:
      return "deNotFound";
    case TKovoTableError::deVersion:
      return "deVersion";
    case TKovoTableError::deInitialized:
      return "deInitialized";
    case TKovoTableError::deCreate:
      return "deCreate";
    case TKovoTableError::deUpgrade:
      return "deUpgrade";
    case TKovoTableError::deInUse:
      return "deInUse";
    case TKovoTableError::deNoAccess:
      return "deNoAccess";
  }
  return "unknown";
}

const char* KovoTableErrorReason(TKovoTableError AError) {
  switch (AError) {
    case TKovoTableError::deNotFound:
      return "no database found";
    case TKovoTableError::deVersion:
      return "database version error";
    case TKovoTableError::deCreate:
      return "could not create database";
    case TKovoTableError::deInUse:
      return "database is in use";
    case TKovoTableError::deNoAccess:
      return "no permission to open the database";
    default:
      return "";
  }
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

TKovoTableError TKovoTables::CreateDatabase(const std::string& ALocation) {
  std::error_code ec;
  // A path that names a folder ("db/") would only leave folders behind.
  if (ALocation.empty() || ALocation.back() == '/' || fs::is_directory(ALocation, ec))
    return TKovoTableError::deCreate;
  // A link keeps pointing where the user put it: the file at its end is
  // replaced, or made when the link leads nowhere yet.
  const std::string APath = FollowLinks(ALocation);
  if (APath.empty() || APath.back() == '/' || fs::is_directory(APath, ec))
    return TKovoTableError::deCreate;
  RemoveLeftovers(ALocation);
  // The file being replaced stays locked until the new one stands in its
  // place, so no other program starts writing to it meanwhile.
  std::unique_ptr<TSQLite3DatabaseExt> old;
  if (fs::exists(fs::symlink_status(APath, ec))) {
    try {
      old = OpenForCheck(APath);
      old->ExecSQL("BEGIN EXCLUSIVE");
    } catch (const EDatabaseError& e) {
      TKovoTableError refused;
      if (InUseOrNoAccess(e, APath, refused)) return refused;
      old.reset();  // no database at all: nothing to protect
    }
  }
  fs::path createdFolder;
  std::string fresh;
  try {
    createdFolder = CreateFolderOf(APath);
    fresh = TemporaryNameBeside(APath);
    {
      TSQLite3DatabaseExt db(fresh);
      for (int i = 0; i < DBTablesCount; ++i)
        if (Required(DBTableAt(i))) db.ExecSQL(GetTableSQL(DBTableAt(i)));
      SetUserVersion(db, RequiredDatabaseVersion);
    }
    // A journal left by the replaced file would be played back into the new one.
    fs::remove(APath + "-journal", ec);
    fs::rename(fresh, APath);
    return TKovoTableError::deInitialized;
  } catch (const std::exception&) {
    if (!fresh.empty()) {
      fs::remove(fresh, ec);
      fs::remove(fresh + "-journal", ec);
    }
    if (!createdFolder.empty()) fs::remove_all(createdFolder, ec);
    return TKovoTableError::deCreate;
  }
}

TKovoTableError TKovoTables::VerifyDatabase(TSQLite3DatabaseExt& ADb) {
  if (GetUserVersion(ADb) != RequiredDatabaseVersion) return TKovoTableError::deVersion;
  return IsInitialized(ADb) ? TKovoTableError::deNoError : TKovoTableError::deInitialized;
}

bool TKovoTables::IsInitialized(TSQLite3DatabaseExt& ADb) {
  // A missing Companies table counts as empty (a check never creates it).
  std::int64_t companies = 0;
  if (TableExists(ADb, TDBTables::dtCompanies))
    companies =
        ADb.GetTableValue("SELECT COUNT(*) FROM " + TableName(TDBTables::dtCompanies) + ";");
  return companies > InitializedCompanies;
}

void TKovoTables::CreateMissingTables(TSQLite3DatabaseExt& ADb) {
  for (int i = 0; i < DBTablesCount; ++i) {
    TDBTables t = DBTableAt(i);
    if (Required(t) && !TableExists(ADb, t)) ADb.ExecSQL(GetTableSQL(t));
  }
}

TKovoTableError TKovoTables::Verify(const std::string& APath, std::uint16_t& AVersion) {
  AVersion = 0;
  if (!DatabaseFileExists(APath)) return TKovoTableError::deNotFound;
  try {
    auto db = OpenForCheck(APath);
    TKovoTableError result = VerifyDatabase(*db);
    AVersion = GetUserVersion(*db);
    return result;
  } catch (const EDatabaseError& e) {
    TKovoTableError result;
    if (InUseOrNoAccess(e, APath, result)) return result;
    throw;
  }
}

TKovoTableError TKovoTables::Execute(const std::string& APath, bool VerifyOnly) {
  if (!VerifyOnly) return CreateDatabase(APath);
  std::uint16_t version = 0;
  return Verify(APath, version);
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
