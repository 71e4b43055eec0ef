/*
 * Checks a database file before a command opens it, remembers the path last checked, stops outputs
 * from landing on the database, and reads command-line input files under a size cap. OpenDatabase
 * always runs CheckDatabase first, so every database object handed out has passed the kind and
 * version check. The path is recorded before the check, so OpenedDatabasePath names the file even
 * when the check raises.
 */
#include "cli/CliDatabase.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/OutputFiles.h"
#include "engine/DatabaseUpgrade.h"
#include "marketdata/HttpTransfer.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv::cli {

// Ties the input-file cap to the download body cap, so a saved page and a fetched page face the
// same limit; changing only one of them stops the build.
static_assert(kMaxInputFileBytes == kDefaultMaxBodySize, "a page read from a file is a download");

namespace {

// Function-local static: created on first use and shared by every caller in the process; empty
// until CheckDatabase first runs.
std::string& LastPath() {
  static std::string path;
  return path;
}

}  // namespace

void CheckDatabase(const std::string& APath, TOpenFor AFor) {
  // Stored before the check, so a refused file is still the one reported afterwards.
  LastPath() = APath;
  const TDatabaseFileCheck check = CheckDatabaseFile(APath);
  switch (check.Kind) {
    case TDatabaseKind::dkMissing:
      throw std::runtime_error("database '" + APath + "' is not usable (" +
                               KovoTableErrorName(TKovoTableError::deNotFound) + ")");
    case TDatabaseKind::dkNoAccess:
      throw std::runtime_error("database '" + APath + "' is not usable (" +
                               KovoTableErrorName(TKovoTableError::deNoAccess) + ")");
    case TDatabaseKind::dkInUse:
      throw std::runtime_error(DatabaseInUseText(APath));
    case TDatabaseKind::dkNotOurs:
      throw std::runtime_error(NotOurDatabaseText(APath));
    case TDatabaseKind::dkNewer:
      throw std::runtime_error("database '" + APath + "' has version " +
                               VersionAsString(check.Version) + ", newer than " + KovoVersion() +
                               ": not changed");
    case TDatabaseKind::dkOlder:
      // An older file passes only for CurrentOrOlder; with Current it raises with the
      // upgrade-first text and both versions.
      if (AFor == TOpenFor::CurrentOrOlder) return;
      throw std::runtime_error(std::string(TDatabaseUpgrade::UpgradeFirst) + ": '" + APath +
                               "' has version " + VersionAsString(check.Version) +
                               ", this program " + KovoVersion());
    case TDatabaseKind::dkCurrent:
      return;
  }
}

std::unique_ptr<TPMDatabase> OpenDatabase(const std::string& APath, TOpenFor AFor) {
  CheckDatabase(APath, AFor);
  // The database object is built only after the check returns; the caller owns it through the
  // unique_ptr.
  return std::make_unique<TPMDatabase>(APath);
}

const std::string& OpenedDatabasePath() { return LastPath(); }

void RefuseDatabaseOutputs(const std::string& ADatabase, const std::vector<std::string>& AOutputs) {
  // Empty paths are skipped; CheckOutputFile raises for the first offending output, so later ones
  // are not checked.
  for (const std::string& path : AOutputs)
    if (!path.empty()) CheckOutputFile(path, ADatabase);
}

std::string ReadTextFile(const std::string& APath, long long AMaxBytes) {
  std::error_code ec;
  // The error_code overload never throws: a path that cannot be examined counts as no folder and
  // then fails at the open below.
  if (std::filesystem::is_directory(APath, ec))
    throw std::runtime_error("'" + APath + "' is a folder");
  std::ifstream in(APath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read '" + APath + "'");
  // Read in pieces up to one byte past the limit: a device or a pipe that
  // never ends (/dev/zero) stops there.
  std::string text;
  char buffer[65536];
  // With a limit of 100 and a 200-byte file, the first read appends 200 bytes, 200 > 100 ends the
  // loop and the check below raises. A file of exactly 100 bytes hits end of file, leaves the loop
  // and is returned.
  while (in && static_cast<long long>(text.size()) <= AMaxBytes) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  // Only bad() means a read error: the short last read sets failbit at end of file, which is
  // normal.
  if (in.bad()) throw std::runtime_error("cannot read '" + APath + "'");
  if (static_cast<long long>(text.size()) > AMaxBytes)
    throw std::runtime_error("'" + APath + "' is larger than the limit of " +
                             std::to_string(AMaxBytes) + " bytes");
  return text;
}

}  // namespace orv::cli
