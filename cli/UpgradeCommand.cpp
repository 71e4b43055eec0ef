// orvandel-cli upgrade DB: brings a database of an older version to the
// current one (tables, company catalogue, game plans, the vendor's sectors and
// companies, the tutorials), as the program does when it opens such a file.
#include <iostream>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "engine/DatabaseUpgrade.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

int Upgrade(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  if (AArgs.size() != 1 || AArgs[0].empty() || AArgs[0][0] == '-')
    throw EUsage("expects one argument: DB");
  const std::string& path = AArgs[0];
  const TDatabaseFileCheck check = CheckDatabaseFile(path);
  const std::uint16_t version = check.Version;
  switch (check.Kind) {
    case TDatabaseKind::dkCurrent:
      AOut << "upgraded=0 from=" << VersionAsString(version) << " version=" << KovoVersion()
           << "\n";
      return 0;
    case TDatabaseKind::dkOlder:
      break;
    case TDatabaseKind::dkNewer:
      throw std::runtime_error("database '" + path + "' has version " + VersionAsString(version) +
                               ", newer than " + KovoVersion() + ": not changed");
    case TDatabaseKind::dkInUse:
      throw std::runtime_error(DatabaseInUseText(path));
    case TDatabaseKind::dkMissing:
      throw std::runtime_error("database '" + path + "' is not usable (" +
                               KovoTableErrorName(TKovoTableError::deNotFound) + ")");
    case TDatabaseKind::dkNoAccess:
      throw std::runtime_error("database '" + path + "' is not usable (" +
                               KovoTableErrorName(TKovoTableError::deNoAccess) + ")");
    case TDatabaseKind::dkNotOurs:
      // Only a file recognisably this program's 4.0 is changed.
      throw std::runtime_error(NotUpgradableText(check));
  }
  CheckDatabase(path, TOpenFor::CurrentOrOlder);  // names the file for a later lock conflict
  TPMDatabase db(path);
  TDatabaseUpgrade run(db, [](const std::string& m) { std::cerr << m << " ...\n"; });
  const TUpgradeResult r = run.Execute();
  if (r != urDone) {
    const std::string why = r == urInternetError ? std::string(TDatabaseUpgrade::InternetError) +
                                                       " (" + run.Error() + ")"
                                                 : run.Error();
    throw std::runtime_error(why + "; the database keeps version " + VersionAsString(version));
  }
  AOut << "upgraded=1 from=" << VersionAsString(version)
       << " version=" << VersionAsString(db.GetUserVersion())
       << " companies=" << db.TableSize(TDBTables::dtCompanies)
       << " gameplans=" << db.TableSize(TDBTables::dtGameplans) << "\n";
  return 0;
}

}  // namespace

TCommand UpgradeCommand() {
  return {"upgrade", "upgrade DB",
          "brings a database of an older version to the current one: from, version, companies,\n"
          "      gameplans (a newer file is never changed)",
          Upgrade};
}

}  // namespace orv::cli
