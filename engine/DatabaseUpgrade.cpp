/*
 * Brings a database file of an older layout to the current one and reports how the run ended.
 * Execute checks the version and the layout, then runs the table step (repair, companies, game
 * plans), the sector and company downloads and the tutorials. It writes the user version last, so
 * an interrupted run leaves the old version and can be started again. The conversions go through
 * backup tables: the old rows are copied aside, the table is refilled from the backup, and then
 * the backup is dropped. UpgradeKillPoint calls between the steps let a test kill the process at
 * each point.
 */
#include "engine/DatabaseUpgrade.h"

#include <csignal>
#include <cstdlib>
#include <vector>

#include "engine/GameplanBlobs.h"
#include "engine/GameplanStore.h"
#include "engine/Tutorials.h"
#include "marketdata/Catalogue.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "store/SqlText.h"

namespace orv {

using enum TDBTables;

namespace {

// Replaces an empty table of an old layout by the current one; in one
// transaction, so a kill never leaves the file without the table.
void Recreate(TPMDatabase& ADb, TDBTables ATable) {
  TTransaction tr(ADb);
  ADb.ExecSQL(SqlText("DROP TABLE IF EXISTS %s;", {TableName(ATable)}));
  ADb.ExecSQL(GetTableSQL(ATable));
  tr.Commit();
}

template <int N>
void CopyPart(const std::vector<std::uint8_t>& ABlob, TGameplanPart<N>& APart) {
  // A part is valid only when its blob has exactly the current size N; a blob of any other size,
  // an empty one included, leaves Valid false and Bytes as they were.
  APart.Valid = ABlob.size() == static_cast<std::size_t>(N);
  if (APart.Valid) std::copy(ABlob.begin(), ABlob.end(), APart.Bytes.begin());
}

}  // namespace

bool IsNewerDatabaseVersion(std::uint16_t AVersion) { return AVersion > RequiredDatabaseVersion; }

void UpgradeKillPoint() {
  static int reached = 0;
  const char* at = std::getenv("ORVANDEL_TEST_UPGRADE_KILL");
  // Because of the short-circuit, reached counts only while the variable is set and not empty; a
  // value that atoi reads as 0 or as a negative number never matches, so no kill happens.
  if (at && *at && std::atoi(at) == ++reached) std::raise(SIGKILL);
}

void RequireCurrentVersion(TPMDatabase& ADb) {
  const std::uint16_t version = ADb.GetUserVersion();
  if (IsNewerDatabaseVersion(version))
    throw EUpgradeRefused("the database has version " + VersionAsString(version) + ", newer than " +
                          KovoVersion() + "; it is not changed");
  // Older files are refused here too, not only newer ones: the caller must first run the upgrade
  // that the message names.
  if (version != RequiredDatabaseVersion)
    throw EUpgradeRefused(std::string(TDatabaseUpgrade::UpgradeFirst) +
                          ": the database has version " + VersionAsString(version) +
                          ", this program " + KovoVersion());
}

std::string NotUpgradableText(const TDatabaseFileCheck& ACheck) {
  std::string reason = ACheck.Reason;
  // A known kind replaces the check's own Reason; for any other kind, the check's Reason is shown
  // as it came.
  if (ACheck.Kind == TDatabaseKind::dkNewer)
    reason = "its version " + VersionAsString(ACheck.Version) + " is newer than " + KovoVersion();
  else if (ACheck.Kind == TDatabaseKind::dkCurrent)
    reason = "it already has version " + KovoVersion();
  else if (ACheck.Kind == TDatabaseKind::dkMissing)
    reason = "no file";
  else if (ACheck.Kind == TDatabaseKind::dkInUse)
    reason = "it is in use by another program";
  else if (ACheck.Kind == TDatabaseKind::dkNoAccess)
    reason = "no permission to open it";
  return "Not an Orvandel 4.0 database: " + reason;
}

void UpgradeTablesToCurrentVersion(TPMDatabase& ADb) {
  const std::uint16_t version = ADb.GetUserVersion();
  if (IsNewerDatabaseVersion(version))
    throw EUpgradeRefused("the database has version " + VersionAsString(version) + ", newer than " +
                          KovoVersion() + "; it is not changed");
  // RepairTables runs first so the conversions below find the tables they read; a kill point
  // follows each step so tests can stop the run between them.
  ADb.RepairTables();
  UpgradeKillPoint();
  ConvertCompaniesTable(ADb);
  UpgradeKillPoint();
  ConvertGameplansTable(ADb);
  UpgradeKillPoint();
}

bool ConvertCompaniesTable(TPMDatabase& ADb) {
  const std::string& name = TableName(dtCompanies);
  const std::string backup = TPMDatabase::BackupName(dtCompanies);
  // A run killed after the rename leaves the old rows in the backup and a new,
  // empty table that already looks converted: finish from the backup first.
  const bool resume = ADb.TableExists(backup) && !ADb.ColumnExists(backup, "idSecurity");
  if (!resume) {
    // Already in the current layout, with no old backup: nothing to do, and false tells the caller
    // nothing changed.
    if (ADb.ColumnExists(name, "idSecurity")) return false;
    // Nothing to carry over: the table only needs the current columns.
    if (ADb.TableSize(dtCompanies) == 0) {
      Recreate(ADb, dtCompanies);
      return true;
    }
  } else if (ADb.TableExists(name) && !ADb.ColumnExists(name, "idSecurity")) {
    // In a resumed run, a Companies table still without idSecurity is dropped before the rows are
    // brought back from the backup.
    ADb.ExecSQL(SqlText("DROP TABLE %s;", {name}));
  }
  if (!ADb.BackupCreate(dtCompanies)) return false;
  UpgradeKillPoint();

  TCompanyList list;
  {
    auto t = ADb.GetUniTable(SqlText("SELECT Symbol,Exchange,ADR,Name FROM %s", {backup}));
    for (; !t->Eof(); t->Next()) {
      TFCompanies c;
      c.Clear();
      c.Symbol = t->FieldAsString(0).substr(0, MaxSymbolLength);
      const auto exchange = static_cast<int>(t->FieldAsInteger(1));
      c.Exchange = static_cast<TStockExchange>(exchange);
      // bExchange holds the exchange as a single bit: exchange 3 gives 1 << 3 = 8.
      c.bExchange = static_cast<std::uint16_t>(1u << (static_cast<unsigned>(exchange) % 32));
      c.ADR = t->FieldAsInteger(2) != 0;
      c.Name = t->FieldAsString(3);
      list.Add(c);
    }
  }
  // The backup is dropped only after the save returns; an exception on the way leaves it for the
  // next run to resume from.
  ADb.CompaniesSave(list);
  ADb.BackupDestroy(dtCompanies);
  return true;
}

// The shortcut needs all three conditions: no backup, the [Weighting] column, and no row whose
// Watchlist, Rules, Risks, WorstRun or Backtest length differs from its current size. Because the
// query uses IS NOT, a NULL blob also counts as differing, so such a row is converted.
bool ConvertGameplansTable(TPMDatabase& ADb) {
  // Plans already in the current layout (every part in its current size, no
  // backup left by an interrupted run) are not converted again: that would
  // renumber them.
  if (!ADb.BackupAvailable(dtGameplans) &&
      ADb.ColumnExists(TableName(dtGameplans), "[Weighting]") &&
      ADb.GetTableValue(SqlText("SELECT COUNT(*) FROM %s WHERE length(Watchlist) IS NOT %d OR "
                                "length(Rules) IS NOT %d OR length(Risks) IS NOT %d OR "
                                "length(WorstRun) IS NOT %d OR length(Backtest) IS NOT %d;",
                                {TableName(dtGameplans), WatchlistBlobSize, RulesBlobSize,
                                 RisksBlobSize, WorstRunBlobSize, BacktestBlobSize})) == 0)
    return false;
  // When BackupCreate fails, the plans are not touched; only a table without [Weighting] is
  // replaced, and false is returned either way.
  if (!ADb.BackupCreate(dtGameplans)) {
    // No plans and no backup: only the layout may need renewing.
    if (!ADb.ColumnExists(TableName(dtGameplans), "[Weighting]")) Recreate(ADb, dtGameplans);
    return false;
  }
  UpgradeKillPoint();
  // The conversion reads the backup, not Gameplans, and the backup is dropped only after every
  // plan has been saved.
  const bool converted = GameplanWatchlistUpgrade41(ADb, TPMDatabase::BackupName(dtGameplans));
  ADb.BackupDestroy(dtGameplans);
  return converted;
}

bool GameplanWatchlistUpgrade41(TPMDatabase& ADb, const std::string& ATable) {
  if (ADb.TableSize(ATable) == 0) return false;
  TTradeDate start, end;
  ADb.QuotesHistoryPeriod(start, end);
  std::vector<TFGameplans> plans;
  {
    // All rows are read into memory and the cursor closed before any plan is saved.
    auto t = ADb.GetUniTable(
        SqlText("SELECT Name,Date,Watchlist,Rules,Risks,WorstRun,Backtest FROM %s;", {ATable}));
    for (; !t->Eof(); t->Next()) {
      TGameplanRow row;
      row.Name = t->FieldAsString(0);
      row.Datum = t->FieldAsDouble(1);
      row.HistoryEnd = end;
      const std::vector<std::uint8_t> watchlist = t->FieldAsBlob(2);
      // A watchlist blob of the size used before 4.1 is rebuilt into the current blob; any other
      // size goes through CopyPart, which marks it valid only at the current size.
      if (watchlist.size() == WatchlistBlobSizeBefore41) {
        TGPWatchlist w;
        WatchlistFromOldBlob(watchlist.data(), watchlist.size(), w);
        row.Watchlist.Bytes = WatchlistToBlob(w);
        row.Watchlist.Valid = true;
      } else {
        CopyPart(watchlist, row.Watchlist);
      }
      CopyPart(t->FieldAsBlob(3), row.Rules);
      CopyPart(t->FieldAsBlob(4), row.Risks);
      CopyPart(t->FieldAsBlob(5), row.WorstRun);
      CopyPart(t->FieldAsBlob(6), row.Backtest);
      TFGameplans plan;
      GameplanFromRow(row, plan);
      // Each plan is saved with id 0 rather than its old id, so the plans are numbered anew in row
      // order.
      plan.idGameplan = 0;
      plans.push_back(plan);
    }
  }
  for (TFGameplans& plan : plans) {
    GameplanSave(ADb, plan, true);
    UpgradeKillPoint();
  }
  return true;
}

// ---------------------------------------------------------------- the run

TDatabaseUpgrade::TDatabaseUpgrade(TPMDatabase& ADb, TOnMessage AOnMessage, TOnStage AOnStage)
    : FDb(ADb), FOnMessage(std::move(AOnMessage)), FOnStage(std::move(AOnStage)) {}

void TDatabaseUpgrade::Message(const std::string& AText) {
  if (FOnMessage) FOnMessage(AText);
}

void TDatabaseUpgrade::Stage(int AStage) {
  if (FOnStage) FOnStage(AStage);
}

TUpgradeResult TDatabaseUpgrade::Execute() {
  FError.clear();
  try {
    const std::uint16_t version = FDb.GetUserVersion();
    if (IsNewerDatabaseVersion(version)) {
      FError = "The database has version " + VersionAsString(version) + ", newer than " +
               KovoVersion() + ": it is not changed.";
      return urRefused;
    }
    // Only a file recognisably this program's 4.0 (or one already current)
    // is taken: anything else is left as it is.
    const TDatabaseFileCheck check = CheckDatabaseLayout(FDb);
    if (check.Kind != TDatabaseKind::dkOlder && check.Kind != TDatabaseKind::dkCurrent) {
      FError = NotUpgradableText(check);
      return urRefused;
    }
    FDb.AfterRestore();
    Message("Adding tables to database");
    UpgradeTablesToCurrentVersion(FDb);
    Stage(1);
    UpgradeKillPoint();
    Message("Updating sectors and industries");
    TSectorAndIndustry sectors(FDb);
    // A sector failure ends the run before the companies, the tutorials and the version, so the
    // file keeps its old version; an empty Reason falls back to InternetError.
    if (!sectors.Update(true)) {
      FError = sectors.Reason().empty() ? InternetError : sectors.Reason();
      return urInternetError;
    }
    Stage(2);
    UpgradeKillPoint();
    Message("Updating companies");
    // The result of the companies update is not checked, so a failure there does not stop the run.
    TCompanies(FDb).Update(true);
    UpgradeKillPoint();
    TTutorials::Upgrade(FDb);
    UpgradeKillPoint();
    FDb.SetUserVersion(RequiredDatabaseVersion);
    // Counted as done only when the file says so.
    if (FDb.GetUserVersion() != RequiredDatabaseVersion) {
      FError = "The database version could not be written.";
      return urFailed;
    }
    Stage(3);
    Message("Upgrade done");
    return urDone;
  } catch (const EUpgradeRefused& e) {
    FError = e.what();
    return urRefused;
  } catch (const std::exception& e) {
    // The store's transaction guards have rolled back what was open.
    FError = e.what();
    return urFailed;
  }
}

}  // namespace orv
