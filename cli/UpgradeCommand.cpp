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
  if (check.Kind == TDatabaseKind::dkCurrent) {
    AOut << "upgraded=0 from=" << VersionAsString(version) << " version=" << KovoVersion() << "\n";
    return 0;
  }
  // Only a file recognisably this program's 4.0 is changed.
  if (check.Kind == TDatabaseKind::dkNotOurs) throw std::runtime_error(NotUpgradableText(check));
  // The common check refuses a newer, missing, locked or unreadable file, and
  // names the file for a later lock conflict.
  CheckDatabase(path, TOpenFor::CurrentOrOlder);
  TPMDatabase db(path);
  TDatabaseUpgrade run(db, [](const std::string& m) { std::cerr << m << " ...\n"; });
  const TUpgradeResult r = run.Execute();
  if (r != urDone) {
    std::string why = run.Error();
    if (r == urInternetError) why = std::string(TDatabaseUpgrade::InternetError) + " (" + why + ")";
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
