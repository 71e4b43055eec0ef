#include "store/BackupCopy.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include "core/FileIO.h"
#include "store/DBTables.h"
#include "store/PMDatabase.h"
#include "store/SQLite3Database.h"

namespace fs = std::filesystem;

namespace orv {

namespace {

// A raw connection closed on every path out.
struct TConnection {
  // sqlite3_open_v2 usually sets the handle even when opening fails, so Message can report the
  // engine's error and the destructor still closes it.
  sqlite3* Handle = nullptr;
  TConnection() = default;
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  ~TConnection() { Close(); }
  bool Open(const std::string& APath, int AFlags) {
    // A plain path, never a URI or a special name.
    const std::string name = APath.starts_with('/') ? APath : "./" + APath;
    return sqlite3_open_v2(name.c_str(), &Handle, AFlags, nullptr) == SQLITE_OK;
  }
  int Close() {
    // sqlite3_close on a null handle does nothing and returns SQLITE_OK, so an explicit Close
    // followed by the destructor is harmless.
    int rc = sqlite3_close(Handle);
    Handle = nullptr;
    return rc;
  }
  std::string Message() const { return Handle ? sqlite3_errmsg(Handle) : "out of memory"; }
};

void RemoveWithJournal(const std::string& APath) {
  std::error_code ec;
  fs::remove(APath, ec);
  // The rollback journal goes too, so a later open of the same name cannot play it back.
  fs::remove(APath + "-journal", ec);
}

// Copies the main database of ASource into ATarget page by page.
bool OnlineCopy(sqlite3* ASource, TConnection& ATarget, std::string& AError,
                const TCopyProgress& AProgress) {
  // The engine reports init errors on the destination connection, hence the target's message.
  sqlite3_backup* b = sqlite3_backup_init(ATarget.Handle, "main", ASource, "main");
  if (!b) {
    AError = ATarget.Message();
    return false;
  }
  int rc = SQLITE_OK;
  int waits = 0;
  try {
    for (;;) {
      // 64 pages per step, so progress is reported and the source is not locked for the whole copy
      // at once.
      rc = sqlite3_backup_step(b, 64);
      if ((rc == SQLITE_OK || rc == SQLITE_DONE) && AProgress)
        AProgress(sqlite3_backup_remaining(b), sqlite3_backup_pagecount(b));
      if (rc == SQLITE_OK) continue;
      // Another connection writes the source: wait a little, then give up.
      if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++waits < 500) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      break;
    }
  } catch (...) {
    sqlite3_backup_finish(b);
    throw;
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    AError = std::string(sqlite3_errstr(rc)) + " (" + ATarget.Message() + ")";
    return false;
  }
  return true;
}

// Text of the first column of every row of ASQL; false when it cannot run.
bool Rows(sqlite3* ADb, const char* ASQL, std::vector<std::string>& ARows) {
  ARows.clear();
  sqlite3_stmt* st = nullptr;
  // Finalizing the null statement a failed prepare leaves does nothing.
  if (sqlite3_prepare_v2(ADb, ASQL, -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    // A NULL value becomes an empty string, so each row still gives one entry.
    ARows.push_back(t ? reinterpret_cast<const char*>(t) : "");
  }
  sqlite3_finalize(st);
  // An error partway returns false even though some rows were collected.
  return rc == SQLITE_DONE;
}

// A copy is usable when the engine finds it sound and its Restore row reads.
bool CheckCopy(sqlite3* ADb, std::string& AError) {
  std::vector<std::string> rows;
  // A sound file yields exactly one row reading "ok"; otherwise the first row, or the engine
  // message when there is none, goes into AError.
  if (!Rows(ADb, "pragma integrity_check", rows) || rows.size() != 1 || rows[0] != "ok") {
    AError = "the copy failed the integrity check" +
             (rows.empty() ? std::string(" (") + sqlite3_errmsg(ADb) + ")" : ": " + rows[0]);
    return false;
  }
  if (!Rows(ADb, "SELECT DBVersion FROM Restore;", rows) || rows.empty()) {
    AError = "the copy has no readable Restore row";
    return false;
  }
  return true;
}

// Gives AFrom the name ATo only when no file has that name (never replaces).
bool RenameNew(const std::string& AFrom, const std::string& ATo, std::string& AError) {
  // link fails with EEXIST when ATo exists, so it never replaces a file; on success the old name
  // is dropped.
  if (::link(AFrom.c_str(), ATo.c_str()) == 0) {
    ::unlink(AFrom.c_str());
    return true;
  }
  if (errno == EEXIST) {
    AError = ATo + " already exists.";
    return false;
  }
  // A file system without hard links: check, then rename.
  std::error_code ec;
  // symlink_status makes even a dangling link at ATo count as existing.
  if (fs::exists(fs::symlink_status(ATo, ec))) {
    AError = ATo + " already exists.";
    return false;
  }
  fs::rename(AFrom, ATo, ec);
  if (ec) {
    AError = ec.message();
    return false;
  }
  return true;
}

// Makes AInfo the one Restore row of the copy ADb.
bool DescribeCopy(sqlite3* ADb, const TRestoreInfo& AInfo, std::string& AError) {
  const std::string table = TableName(TDBTables::dtRestore);
  std::vector<std::string> rows;
  // The Restore table is looked up by name and created from its schema SQL only when missing.
  bool ok = Rows(
      ADb, ("SELECT name FROM sqlite_master WHERE type='table' AND name='" + table + "';").c_str(),
      rows);
  if (ok && rows.empty())
    ok = sqlite3_exec(ADb, GetTableSQL(TDBTables::dtRestore).c_str(), nullptr, nullptr, nullptr) ==
         SQLITE_OK;
  // Rows copied from the source are deleted so the copy holds exactly one Restore row, the one
  // describing itself.
  ok = ok && sqlite3_exec(ADb, ("DELETE FROM [" + table + "];").c_str(), nullptr, nullptr,
                          nullptr) == SQLITE_OK;
  sqlite3_stmt* st = nullptr;
  ok =
      ok && sqlite3_prepare_v2(ADb,
                               ("INSERT INTO [" + table +
                                "] (Date,DBVersion,Provider,SWVersion,Comment) VALUES (?,?,?,?,?);")
                                   .c_str(),
                               -1, &st, nullptr) == SQLITE_OK;
  if (ok) {
    // Parameters follow the column list; texts are bound with explicit lengths and
    // SQLITE_TRANSIENT, so SQLite keeps its own copies.
    sqlite3_bind_double(st, 1, AInfo.Datum);
    sqlite3_bind_int(st, 2, AInfo.DBVersion);
    sqlite3_bind_int(st, 3, AInfo.Provider);
    sqlite3_bind_text(st, 4, AInfo.SWVersion.data(), static_cast<int>(AInfo.SWVersion.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, AInfo.Comment.data(), static_cast<int>(AInfo.Comment.size()),
                      SQLITE_TRANSIENT);
    ok = sqlite3_step(st) == SQLITE_DONE;
  }
  // The message is read before finalize; finalize on a null statement does nothing.
  if (!ok) AError = std::string("Cannot describe the copy: ") + sqlite3_errmsg(ADb);
  sqlite3_finalize(st);
  return ok;
}

std::uint16_t FileVersion(sqlite3* ADb) {
  std::vector<std::string> rows;
  // A missing value reads as version 0.
  if (!Rows(ADb, "PRAGMA user_version;", rows) || rows.empty()) return 0;
  return static_cast<std::uint16_t>(std::stoul(rows[0]));
}

bool Digits(std::string_view AText) {
  // At most nine digits, so stol always fits: 999999999 is the largest accepted value.
  return !AText.empty() && AText.size() <= 9 &&
         AText.find_first_not_of("0123456789") == std::string_view::npos;
}

// The pid in the name of a file a restore or a create leaves beside the
// database file AFile while it runs ("<AFile>.<pid>.kept",
// "<AFile>.<pid>.restore", "<AFile>.new<pid>-<n>", each also with
// "-journal"); 0 for any other name.
long LeftoverPid(std::string_view AName, std::string_view AFile) {
  // The name must be the file name, a dot and more; with file "data.db", "data.db.123.kept" leaves
  // "123.kept".
  if (!AName.starts_with(AFile) || AName.size() <= AFile.size() + 1 || AName[AFile.size()] != '.')
    return 0;
  std::string_view rest = AName.substr(AFile.size() + 1);
  // A journal maps to its main file, so "data.db.123.kept-journal" also gives 123.
  if (rest.ends_with("-journal")) rest.remove_suffix(std::string_view("-journal").size());
  std::string_view pid;
  // For "new<pid>-<n>", the part after the first dash must be digits; "new42-3" gives 42.
  if (rest.starts_with("new")) {
    rest.remove_prefix(3);
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || !Digits(rest.substr(dash + 1))) return 0;
    pid = rest.substr(0, dash);
  } else {
    // Otherwise the pid is what precedes ".kept" or ".restore"; with neither, pid stays empty and
    // the result is 0.
    for (std::string_view suffix : {".kept", ".restore"})
      if (rest.ends_with(suffix)) pid = rest.substr(0, rest.size() - suffix.size());
  }
  return Digits(pid) ? std::stol(std::string(pid)) : 0;
}

// Signal 0 only tests existence: success, or any error but ESRCH such as EPERM for another user's
// process, counts as running.
bool ProcessRuns(long APid) { return ::kill(static_cast<pid_t>(APid), 0) == 0 || errno != ESRCH; }

bool MakeBackup(TSQLite3DatabaseExt& ASource, const std::string& ATarget, const TRestoreInfo* AInfo,
                std::string& AError, const TCopyProgress& AProgress) {
  AError.clear();
  // Pages of an open transaction are not yet the file's contents.
  if (ASource.InTransaction() || !sqlite3_get_autocommit(ASource.Handle())) {
    AError = "A transaction is open on the database; the backup was not made.";
    return false;
  }
  std::error_code ec;
  if (fs::exists(fs::symlink_status(ATarget, ec))) {
    AError = ATarget + " already exists.";
    return false;
  }
  // Errors are ignored here; a parent that cannot be made shows up as a failed open.
  fs::create_directories(fs::path(ATarget).parent_path(), ec);
  const std::string partial = BackupPartialPath(ATarget);
  // A partial file from an earlier failed attempt is removed so the copy starts empty.
  RemoveWithJournal(partial);
  bool ok = false;
  try {
    TConnection copy;
    if (!copy.Open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
      AError = "Cannot create " + partial + ": " + copy.Message();
    } else if (OnlineCopy(ASource.Handle(), copy, AError, AProgress) &&
               (!AInfo || DescribeCopy(copy.Handle, *AInfo, AError)) &&
               CheckCopy(copy.Handle, AError)) {
      // The connection must close cleanly before the rename, so the named file is complete on
      // disk.
      if (copy.Close() != SQLITE_OK)
        AError = "Cannot close " + partial;
      else
        ok = RenameNew(partial, ATarget, AError);
    }
  } catch (...) {
    // copy's destructor has already closed the file during unwinding, so it can be removed before
    // rethrowing.
    RemoveWithJournal(partial);
    throw;
  }
  if (!ok) {
    RemoveWithJournal(partial);
    // A generic message covers any failure that left AError empty.
    if (AError.empty()) AError = "The backup could not be made.";
  }
  return ok;
}

}  // namespace

bool DatabaseInUse(const std::string& APath, std::string& AError) {
  // Another program's connection would go on writing the replaced file. The
  // lock also lets SQLite play back a journal the old file was left with.
  TConnection check;
  // A file that cannot be opened counts as free; any other BEGIN error also falls through to
  // false.
  if (!check.Open(APath, SQLITE_OPEN_READWRITE)) return false;
  // BEGIN EXCLUSIVE needs every other connection's lock gone; busy or locked means another holds
  // it.
  int rc = sqlite3_exec(check.Handle, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    AError = "The database " + APath + " is in use by another program.";
    return true;
  }
  // The lock is dropped at once; the check only tests that it could be taken.
  if (rc == SQLITE_OK) sqlite3_exec(check.Handle, "COMMIT", nullptr, nullptr, nullptr);
  return false;
}

bool MakeBackupFile(TSQLite3DatabaseExt& ASource, const std::string& ATarget, std::string& AError,
                    const TCopyProgress& AProgress) {
  return MakeBackup(ASource, ATarget, nullptr, AError, AProgress);
}

bool MakeBackupFile(TSQLite3DatabaseExt& ASource, const std::string& ATarget,
                    const TRestoreInfo& AInfo, std::string& AError,
                    const TCopyProgress& AProgress) {
  return MakeBackup(ASource, ATarget, &AInfo, AError, AProgress);
}

void RemoveLeftovers(const std::string& APath) {
  if (APath.empty()) return;
  std::vector<fs::path> files = {fs::path(APath)};
  const fs::path real = FollowLinks(APath);
  // For a link, the target's folder is scanned as well, since restore files are named after the
  // real file.
  if (real != files[0]) files.push_back(real);
  for (const fs::path& file : files) {
    const std::string name = file.filename().string();
    std::vector<fs::path> dead;
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path().empty() ? "." : file.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
      const long pid = LeftoverPid(it->path().filename().string(), name);
      // A pid that still runs (even another user's) may still need its file.
      if (pid > 0 && !ProcessRuns(pid)) dead.push_back(it->path());
    }
    // Removal waits until the scan ends so the directory is not changed while iterating.
    for (const fs::path& p : dead) fs::remove(p, ec);
  }
}

// ---------------------------------------------------------------- restore

TRestoreJob::TRestoreJob(std::string ADatabasePath, TRestore ABackup)
    : FDatabasePath(std::move(ADatabasePath)),
      FFilePath(FollowLinks(FDatabasePath)),
      FBackup(std::move(ABackup)) {}

TRestoreJob::~TRestoreJob() {
  // A copy still held means Swap never took it, so it is removed.
  if (!FCopy.empty()) RemoveWithJournal(FCopy);
}

bool TRestoreJob::Prepare(std::string& AError, const TCopyProgress& AProgress) {
  AError.clear();
  // The version the Restore record claims is checked first; the file's own version is checked
  // again after copying.
  if (FBackup.Info.DBVersion > TKovoTables::Version()) {
    AError = "Backup " + FBackup.Path + " is of database version " +
             VersionAsString(static_cast<std::uint16_t>(FBackup.Info.DBVersion)) +
             ", newer than this program's " + KovoVersion() + ".";
    return false;
  }
  std::error_code ec;
  if (!fs::is_regular_file(FBackup.Path, ec)) {
    AError = "Backup file " + FBackup.Path + " not found.";
    return false;
  }
  if (!IsBackupOf(FBackup.Path, FDatabasePath)) {
    AError = "Backup " + FBackup.Path + " is not a backup of " + FDatabasePath +
             " (it belongs to another database file).";
    return false;
  }
  RemoveLeftovers(FDatabasePath);
  // The copy sits beside the real file, so the later rename stays within one folder; "data.db"
  // with pid 123 gives "data.db.123.restore".
  FCopy = FFilePath + "." + std::to_string(::getpid()) + ".restore";
  // RemoveLeftovers keeps files of running pids, this process included, so a stale copy with this
  // pid is removed here.
  RemoveWithJournal(FCopy);
  bool ok = false;
  {
    TConnection source;
    TConnection copy;
    // The backup is opened read-only, so copying never changes it.
    if (!source.Open(FBackup.Path, SQLITE_OPEN_READONLY)) {
      AError = FBackup.Path + ": " + source.Message();
    } else if (!copy.Open(FCopy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
      AError = "Cannot create " + FCopy + ": " + copy.Message();
    } else if (OnlineCopy(source.Handle, copy, AError, AProgress) &&
               CheckCopy(copy.Handle, AError)) {
      // The row may say one thing and the file another: the file's word counts.
      const std::uint16_t version = FileVersion(copy.Handle);
      if (version > TKovoTables::Version())
        AError = "Backup " + FBackup.Path + " is of database version " + VersionAsString(version) +
                 ", newer than this program's " + KovoVersion() + ".";
      else
        ok = copy.Close() == SQLITE_OK;
    }
  }
  if (!ok) {
    RemoveWithJournal(FCopy);
    // An empty FCopy tells Swap and the destructor that there is no copy.
    FCopy.clear();
    if (AError.empty()) AError = "The backup could not be copied.";
  }
  return ok;
}

bool TRestoreJob::Swap(std::string& AError) {
  AError.clear();
  if (FCopy.empty()) {
    AError = "No checked copy of the backup to restore.";
    return false;
  }
  std::error_code ec;
  // With no file at the path there is nothing to keep or check; Revert then just deletes the new
  // file.
  const bool exists = fs::exists(fs::symlink_status(FFilePath, ec));
  if (exists && DatabaseInUse(FFilePath, AError)) return false;
  // Journal files left beside the name would be played back into the new file.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(FFilePath + suffix, ec);
  if (exists) {
    FKept = FFilePath + "." + std::to_string(::getpid()) + ".kept";
    fs::remove(FKept, ec);
    // A hard link keeps the old file under a second name without copying; when linking fails, a
    // full copy is made.
    if (::link(FFilePath.c_str(), FKept.c_str()) != 0) {
      fs::copy_file(FFilePath, FKept, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        AError = "Cannot keep " + FFilePath + ": " + ec.message();
        fs::remove(FKept, ec);
        FKept.clear();
        return false;
      }
    }
  }
  // rename replaces the name in one step; the kept name still holds the old data.
  fs::rename(FCopy, FFilePath, ec);
  if (ec) {
    AError = "Cannot replace " + FFilePath + ": " + ec.message();
    // The rename failed, so the old file is still at FFilePath and the kept name is dropped.
    if (!FKept.empty()) fs::remove(FKept, ec);
    FKept.clear();
    return false;
  }
  FCopy.clear();
  FSwapped = true;
  return true;
}

void TRestoreJob::Finish() {
  std::error_code ec;
  // Once the new file has opened, the kept old file is no longer needed.
  if (!FKept.empty()) fs::remove(FKept, ec);
  FKept.clear();
  FSwapped = false;
}

bool TRestoreJob::Revert(std::string& AError) {
  AError.clear();
  // Nothing was swapped, so there is nothing to undo.
  if (!FSwapped) return true;
  std::error_code ec;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(FFilePath + suffix, ec);
  if (FKept.empty()) {
    // There was no database before: the failed one goes.
    fs::remove(FFilePath, ec);
  } else {
    // Renaming the kept name back replaces the failed file in one step.
    fs::rename(FKept, FFilePath, ec);
    if (ec) {
      AError = "Cannot put back " + FFilePath + " (kept as " + FKept + "): " + ec.message();
      return false;
    }
  }
  FKept.clear();
  FSwapped = false;
  return true;
}

bool RestoreDatabase(std::unique_ptr<TPMDatabase>& ADb, const TRestore& ABackup,
                     std::string& AError, const TCopyProgress& AProgress) {
  const std::string path = ADb->Filename();
  TRestoreJob job(path, ABackup);
  // Both checks run before ADb is closed, so a refusal leaves the caller's object open.
  if (!job.Prepare(AError, AProgress) || DatabaseInUse(path, AError)) return false;
  // Swap needs every connection closed, so the caller's object is destroyed first.
  ADb.reset();
  // reopen appends to AError so the first failure's reason stays in front.
  auto reopen = [&] {
    try {
      ADb = std::make_unique<TPMDatabase>(path);
    } catch (const std::exception& e) {
      AError += std::string("; the database cannot be reopened: ") + e.what();
    }
  };
  if (!job.Swap(AError)) {
    reopen();
    return false;
  }
  try {
    // Opening the restored file is its test; a throw undoes the swap and reopens the old file.
    ADb = std::make_unique<TPMDatabase>(path);
  } catch (const std::exception& e) {
    AError = std::string("The restored database cannot be opened: ") + e.what();
    std::string revert;
    if (!job.Revert(revert)) AError += "; " + revert;
    reopen();
    return false;
  }
  // Only after a successful open is the old file removed.
  job.Finish();
  return true;
}

}  // namespace orv
