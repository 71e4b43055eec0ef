// backup, backups, restore, integrity and vacuum: the database's housekeeping
// without a window.
#include <cmath>
#include <cstdio>
#include <iostream>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "core/Csv.h"
#include "core/DateTime.h"
#include "core/Provider.h"
#include "store/BackupCopy.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "store/RestoreList.h"

namespace orv::cli {

namespace {

// Raises runtime_error rather than EUsage: the fault lies with the database or the files, not the
// command line.
void Fail(const std::string& AText) { throw std::runtime_error(AText); }

// Checks the exact argument count, then that AArgs[0] names an existing database; the returned
// reference points into AArgs.
const std::string& ExistingDatabase(const std::vector<std::string>& AArgs, size_t ACount,
                                    const char* AWhat) {
  if (AArgs.size() != ACount) throw EUsage(std::string("expects ") + AWhat);
  if (AArgs[0].empty()) throw EUsage("DB must not be empty");
  if (!DatabaseFileExists(AArgs[0])) Fail("Database not found: '" + AArgs[0] + "'");
  return AArgs[0];
}

// "yyyy-mm-dd hh:nn:ss" of a date-time.
std::string DateTimeText(TDateTime AValue) {
  int y = 0, m = 0, d = 0;
  if (!TryDecodeDate(AValue, y, m, d)) return "";
  // The day's fraction becomes whole seconds. Rounding just before midnight can give 86400
  // (24:00:00), so the value is capped at 86399, which is 23:59:59.
  long secs = std::lround(TimeOf(AValue) * SecsPerDay);
  if (secs >= 86400) secs = 86399;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02ld:%02ld:%02ld", y, m, d, secs / 3600,
                secs / 60 % 60, secs % 60);
  return text;
}

int Backup(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  std::vector<std::string> names;
  std::string comment;
  // Collects positional names and --comment. A lone "-" is not an option, so it counts as a name.
  for (size_t i = 0; i < AArgs.size(); ++i) {
    if (AArgs[i] == "--comment") {
      if (i + 1 >= AArgs.size()) throw EUsage("--comment needs a text");
      comment = AArgs[++i];
    } else if (AArgs[i].size() > 1 && AArgs[i][0] == '-') {
      throw EUsage("unknown option '" + AArgs[i] + "'");
    } else {
      names.push_back(AArgs[i]);
    }
  }
  // The count is checked on the names alone, so --comment may stand before or after DB.
  const std::string& path = ExistingDatabase(names, 1, "one database: DB");
  auto opened = OpenDatabase(path, TOpenFor::CurrentOrOlder);
  TPMDatabase& db = *opened;
  TRestoreList list(path);
  TRestore made;
  // The free id fixes both the backup's id and its file path.
  made.Id = list.FreeID();
  made.Path = BackupFilePath(path, made.Id);
  made.Info.Comment = comment;
  std::cerr << "backing up " << path << " to " << made.Path << "\n";
  // made.Info is stamped from the database before the copy is made and before RestoreWrite records
  // it.
  db.RestoreStamp(made.Info);
  std::string error;
  if (!MakeBackupFile(db, made.Path, made.Info, error)) Fail(error);
  try {
    db.RestoreWrite(made.Info);
  } catch (const std::exception& e) {
    // The backup stands and describes itself; the database keeps its old row.
    std::cerr << "orvandel-cli: backup: " << OneLine(e.what()) << "\n";
  }
  // Reloads the list so it holds the new backup before Maximize runs; a Maximize failure is
  // reported, but the command still succeeds.
  list.Load(false);
  if (!list.Maximize(error)) std::cerr << "orvandel-cli: backup: " << OneLine(error) << "\n";
  AOut << "id=" << made.Id << " path=" << made.Path << " date=" << DateTimeText(made.Info.Datum)
       << " comment=" << made.Info.Comment << "\n";
  return 0;
}

int Backups(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  const std::string& path = ExistingDatabase(AArgs, 1, "one argument: DB");
  TRestoreList list(path);
  AOut << "id,date,dbversion,provider,program,comment\n";
  // One CSV row per backup in the list's order; only the program and comment fields go through
  // CsvField.
  for (const auto& r : list.Items())
    AOut << r.Id << "," << DateTimeText(r.Info.Datum) << ","
         << VersionAsString(static_cast<std::uint16_t>(r.Info.DBVersion)) << ","
         << ProviderShortName(r.Info.Provider) << "," << CsvField(r.Info.SWVersion) << ","
         << CsvField(r.Info.Comment) << "\n";
  return 0;
}

int Restore(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  const std::string& path = ExistingDatabase(AArgs, 2, "two arguments: DB ID");
  // ID must be a whole number of at least 1.
  const int id = WholeAtLeast("ID", AArgs[1], 1);
  TRestoreList list(path);
  const TRestore* backup = nullptr;
  // With duplicate ids, the last match in the list wins.
  for (const auto& r : list.Items())
    if (r.Id == id) backup = &r;
  if (!backup) Fail("no backup with id " + AArgs[1] + " in " + list.Directory());
  // An older backup is still restored; only a note goes to stderr.
  if (backup->Info.DBVersion < TKovoTables::Version())
    std::cerr << "backup " << id << " is of database version "
              << VersionAsString(static_cast<std::uint16_t>(backup->Info.DBVersion))
              << "; the program offers the upgrade when it next opens the database\n";
  std::cerr << "restoring " << backup->Path << " to " << path << "\n";
  // Works on the files alone, so a database too damaged to open can be replaced.
  TRestoreJob job(path, *backup);
  std::string error;
  // The checks run in order and stop at the first failure: prepare, then stop if the database is
  // in use, and only then swap the files.
  if (!job.Prepare(error) || DatabaseInUse(path, error) || !job.Swap(error)) Fail(error);
  try {
    // Opening the swapped-in file tests whether it is usable; if it cannot be opened, Revert is
    // tried and any text it leaves in revert is added to the message.
    TPMDatabase check(path);
  } catch (const std::exception& e) {
    std::string revert;
    job.Revert(revert);
    Fail(std::string("The restored database cannot be opened: ") + e.what() +
         (revert.empty() ? "" : "; " + revert));
  }
  // Finish runs only after the restored file has opened.
  job.Finish();
  AOut << "restored=" << id << " date=" << DateTimeText(backup->Info.Datum)
       << " comment=" << backup->Info.Comment << "\n";
  return 0;
}

int Integrity(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  const std::string& path = ExistingDatabase(AArgs, 1, "one argument: DB");
  // The engine's check passes any sound SQLite file: first make sure it is ours.
  auto db = OpenDatabase(path, TOpenFor::CurrentOrOlder);
  std::vector<std::string> lines;
  // The engine's lines are printed whether or not the check passes; exit code 1 signals failure.
  const bool ok = db->IntegrityCheck(&lines);
  for (const auto& l : lines) AOut << l << "\n";
  if (!ok) std::cerr << "orvandel-cli: integrity: the database failed the integrity check\n";
  return ok ? 0 : 1;
}

int Vacuum(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  const std::string& path = ExistingDatabase(AArgs, 1, "one argument: DB");
  auto opened = OpenDatabase(path, TOpenFor::CurrentOrOlder);
  TPMDatabase& db = *opened;
  // The size is taken before and after Vacuum, and the recorded size is printed next to them for
  // comparison.
  const std::int64_t before = db.GetDiskSize();
  const bool compacted = db.Vacuum();
  AOut << "compacted=" << (compacted ? 1 : 0) << " size_before=" << before
       << " size=" << db.GetDiskSize() << " recorded=" << db.GetInitialDiskSize() << "\n";
  return 0;
}

}  // namespace

// Each entry gives the command name, its usage, its help text and its handler.
std::vector<TCommand> BackupCommands() {
  return {
      {"backup", "backup DB [--comment TEXT]",
       "copies DB into its backup folder ORVbackup (at most 10 backups are kept)", Backup},
      {"backups", "backups DB", "lists the backups of DB as CSV, newest first", Backups},
      {"restore", "restore DB ID", "puts backup ID in place of DB (DB is kept on any failure)",
       Restore},
      {"integrity", "integrity DB",
       "checks DB: prints ok, or the engine's findings and exits with 1", Integrity},
      {"vacuum", "vacuum DB",
       "compacts DB when it has grown beyond three times its size after the last compaction",
       Vacuum},
  };
}

}  // namespace orv::cli
