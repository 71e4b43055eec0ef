// The schema and version of the database file: creating a new file, checking
// an existing one at startup, and reading its information row.
#pragma once

#include <cstdint>
#include <string>

#include "store/DBTables.h"

namespace orv {

class TSQLite3DatabaseExt;

// The answer of the database checks, and the startup outcome.
enum class TKovoTableError : std::uint8_t {
  deNoError = 0,
  deNotFound = 1,
  deVersion = 2,
  deInitialized = 3,
  deCreate = 4,
  deUpgrade = 5,
  // The file is locked by another connection (after a short wait).
  deInUse = 6,
  // The file exists but this user may not open or change it.
  deNoAccess = 7,
};

const char* KovoTableErrorName(TKovoTableError AError);
// The reason shown to the user: "database is in use" and so on; "" for success.
const char* KovoTableErrorReason(TKovoTableError AError);

// The Restore table's row describing a database file.
struct TRestoreInfo {
  double Datum = 0;  // day number (days since 30 Dec 1899) with time of day
  int Provider = 0;
  int DBVersion = 0;
  std::string SWVersion;
  std::string Comment;
};

// Version 4.1: high byte major, low byte minor.
inline constexpr std::uint16_t RequiredDatabaseVersion = 0x0401;
// "4.1".
std::string KovoVersion();
// Decimal major "." decimal minor.
std::string VersionAsString(std::uint16_t AVersion);

class TKovoTables {
public:
  // The startup check. AVersion is the file's user version (0 when missing).
  // A file locked by another connection answers deInUse (after a short
  // wait), one this user may not open deNoAccess; other errors of the
  // database engine (a file that is no database) propagate.
  static TKovoTableError Verify(const std::string& APath, std::uint16_t& AVersion);
  // VerifyOnly: check the file the user picked, as Verify does. Otherwise
  // create a new database at APath, replacing a file that exists there unless
  // that file is in use (deInUse) or not this user's to open (deNoAccess).
  // The new file is built beside the old one and replaces it only when
  // complete, so a failed creation (deCreate) leaves the old file as it was.
  static TKovoTableError Execute(const std::string& APath, bool VerifyOnly);
  static TKovoTableError Info(TRestoreInfo& AInfo, const std::string& APath);
  static std::uint16_t Version() { return RequiredDatabaseVersion; }

  // Operations on an open connection.
  static std::uint16_t GetUserVersion(TSQLite3DatabaseExt& ADb);
  static void SetUserVersion(TSQLite3DatabaseExt& ADb, std::uint16_t AValue);
  static bool TableExists(TSQLite3DatabaseExt& ADb, TDBTables ATable);
  static TKovoTableError CreateDatabase(const std::string& APath);
  static TKovoTableError VerifyDatabase(TSQLite3DatabaseExt& ADb);
  static bool IsInitialized(TSQLite3DatabaseExt& ADb);
  static TKovoTableError GetInfo(TSQLite3DatabaseExt& ADb, TRestoreInfo& AInfo);
};

// True when a regular file (not a folder) exists at APath.
bool DatabaseFileExists(const std::string& APath);
// How long the checks wait for another connection's lock.
inline constexpr int DatabaseBusyWaitMs = 1000;

}  // namespace orv
