// Bringing a database file of an older layout to the current one: missing
// tables, the company catalogue and the stored game plans. Every step knows
// an old layout by its content (a missing column, a blob of an older size),
// never by the version number, so a run can be repeated or resumed.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace orv {

class TPMDatabase;
struct TDatabaseFileCheck;

// An upgrade asked of a file this program cannot bring back: one of a newer version.
class EUpgradeRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True for a user version above the one this program writes.
bool IsNewerDatabaseVersion(std::uint16_t AVersion);
// "Not an Orvandel 4.0 database: <reason>" for a file the upgrade refuses.
std::string NotUpgradableText(const TDatabaseFileCheck& ACheck);

// Test hook for interrupted upgrades: with ORVANDEL_TEST_UPGRADE_KILL=N in the
// environment the process kills itself (SIGKILL, as a user's kill -9 would)
// at the N-th point an upgrade passes (counted per process).
void UpgradeKillPoint();

// Raises EUpgradeRefused for a file of another version than this program's:
// the upgrade converts a 4.0 file, a collection repairs a current one.
void RequireCurrentVersion(TPMDatabase& ADb);

// Creates every required table that is missing and adds the newer columns
// (TPMDatabase::RepairTables), then converts the company catalogue and the
// game plans. Raises EUpgradeRefused for a newer file and
// the store's errors as they come.
void UpgradeTablesToCurrentVersion(TPMDatabase& ADb);

// Rewrites an old Companies table (no "idSecurity") in the current layout;
// resumes from a surviving backup of the old layout first. True when it
// converted or recreated the table.
bool ConvertCompaniesTable(TPMDatabase& ADb);
// Rewrites every stored game plan from a backup copy into the current layout.
bool ConvertGameplansTable(TPMDatabase& ADb);
// Reads the plans of ATable (a table name of the program's own choosing) and
// saves each, in row order, into Gameplans; false when ATable has no rows.
bool GameplanWatchlistUpgrade41(TPMDatabase& ADb, const std::string& ATable);

// The outcome of a whole upgrade run.
enum TUpgradeResult : int {
  urDone = 0,       // the file reads the current version
  urInternetError,  // the sector download failed; the version is unchanged
  urFailed,         // an error stopped the run; the version is unchanged
  urRefused,        // a newer file, or not this program's 4.0: nothing was touched
};

// The steps of an upgrade run, in the order the upgrade dialog shows them.
// Messages and stages (1 tables, 2 sectors, 3 companies and done) go to the
// callbacks, which may be empty. The downloads use the vendor's configured
// address. The version is written last and the run counts as done only when
// the file reads the current version afterwards.
class TDatabaseUpgrade {
 public:
  using TOnMessage = std::function<void(const std::string&)>;
  using TOnStage = std::function<void(int)>;

  TDatabaseUpgrade(TPMDatabase& ADb, TOnMessage AOnMessage = {}, TOnStage AOnStage = {});
  TUpgradeResult Execute();
  // The reason of the last failed or refused run.
  const std::string& Error() const { return FError; }

  static constexpr const char* UpgradeFirst =
      "Upgrade the database first (orvandel-cli upgrade DB)";
  static constexpr const char* InternetError =
      "Internet error: unable to download sector information.";

 private:
  void Message(const std::string& AText);
  void Stage(int AStage);

  TPMDatabase& FDb;
  TOnMessage FOnMessage;
  TOnStage FOnStage;
  std::string FError;
};

}  // namespace orv
