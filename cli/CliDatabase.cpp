#include "cli/CliDatabase.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/DatabaseUpgrade.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

std::string& LastPath() {
  static std::string path;
  return path;
}

}  // namespace

void CheckDatabase(const std::string& APath, TOpenFor AFor) {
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
  return std::make_unique<TPMDatabase>(APath);
}

const std::string& OpenedDatabasePath() { return LastPath(); }

std::string ReadTextFile(const std::string& APath) {
  std::error_code ec;
  if (std::filesystem::is_directory(APath, ec))
    throw std::runtime_error("'" + APath + "' is a folder");
  std::ifstream in(APath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read '" + APath + "'");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read '" + APath + "'");
  return text.str();
}

}  // namespace orv::cli
