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

// The database object on an existing, usable database file; raises with a
// one-line reason otherwise (a missing file is never created).
std::unique_ptr<TPMDatabase> OpenDatabase(const std::string& APath);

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
