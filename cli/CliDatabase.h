// Opening a database for a command and writing CSV fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Csv.h"  // CsvField, for the commands writing CSV

namespace orv {
class TPMDatabase;
}

namespace orv::cli {

// Which files a command takes.
enum class TOpenFor {
  // This program's database of the current version (every command that reads
  // or writes the data).
  Current,
  // Also a 4.0 file, which the housekeeping (backup, integrity, vacuum) may
  // handle before it is upgraded.
  CurrentOrOlder,
};

// Checks the file without changing it and raises with a one-line reason
// unless it is this program's database of a version AFor takes (a missing file
// is never created): in use by another program, not an Orvandel database, a
// newer version (never changed) or one to upgrade first.
void CheckDatabase(const std::string& APath, TOpenFor AFor = TOpenFor::Current);

// The database object after CheckDatabase. Opening never changes the tables.
std::unique_ptr<TPMDatabase> OpenDatabase(const std::string& APath,
                                          TOpenFor AFor = TOpenFor::Current);

// The database the command opened last ("" before): a lock conflict later in
// the command is reported for it.
const std::string& OpenedDatabasePath();

// Raises "Refusing to write over the database: <path>" for the first of
// AOutputs (empty ones are skipped) that would write over the database
// ADatabase, its journal files or its backups; checked before any work starts.
void RefuseDatabaseOutputs(const std::string& ADatabase, const std::vector<std::string>& AOutputs);

// The most a file given on the command line may hold: what a download may.
inline constexpr long long kMaxInputFileBytes = 64LL * 1024 * 1024;

// The whole content of a text file; raises when it cannot be read or holds
// more than AMaxBytes.
std::string ReadTextFile(const std::string& APath, long long AMaxBytes = kMaxInputFileBytes);

}  // namespace orv::cli
