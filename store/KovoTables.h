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
  // It only reads: a current file that lost tables is reported, not repaired.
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
  // Creates every required table a current file lost (a collection of the
  // current version and the upgrade call it; checks never change a file).
  static void CreateMissingTables(TSQLite3DatabaseExt& ADb);
  static bool IsInitialized(TSQLite3DatabaseExt& ADb);
  static TKovoTableError GetInfo(TSQLite3DatabaseExt& ADb, TRestoreInfo& AInfo);
};

// What a file is, found by reading it only: nothing is created or repaired.
enum class TDatabaseKind : std::uint8_t {
  dkMissing,   // no file (or a folder) at the path
  dkInUse,     // another program holds the file locked
  dkNoAccess,  // this user may not open the file
  dkNotOurs,   // no database, an empty file or another program's database
  dkOlder,     // this program's database of version 4.0: the upgrade takes it
  dkCurrent,   // this program's database of the current version
  dkNewer,     // this program's database of a newer version: never changed
};

struct TDatabaseFileCheck {
  TDatabaseKind Kind = TDatabaseKind::dkMissing;
  std::uint16_t Version = 0;
  // Why the file is not ours (dkNotOurs), or the program holding it (dkInUse).
  std::string Reason;
};

// The last version before this one; only its files are upgraded.
inline constexpr std::uint16_t UpgradableDatabaseVersion = 0x0400;

// Reads the file's version and table names and says what it is.
TDatabaseFileCheck CheckDatabaseFile(const std::string& APath);
// The same on an open connection (never dkMissing, dkInUse or dkNoAccess:
// the connection's errors propagate).
TDatabaseFileCheck CheckDatabaseLayout(TSQLite3DatabaseExt& ADb);
// "The database is in use by another program (<command>)": the command is
// that of a process holding a lock on the file, when one can be found.
std::string DatabaseInUseText(const std::string& APath);
// "<path> is not an Orvandel database".
std::string NotOurDatabaseText(const std::string& APath);
// The command name of another process holding a lock on APath; "" when none is found.
std::string DatabaseLockHolder(const std::string& APath);

// True when a regular file (not a folder) exists at APath.
bool DatabaseFileExists(const std::string& APath);
// How long the checks wait for another connection's lock.
inline constexpr int DatabaseBusyWaitMs = 1000;

}  // namespace orv
