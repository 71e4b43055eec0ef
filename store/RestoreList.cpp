/*
 * Names, finds and prunes the backup files of a database. Load scans the backup folder. It removes
 * partial files whose writing process has ended, takes ids from file names under the current and
 * the legacy base name, and keeps only files with a readable Restore row. It then sorts newest
 * first. FreeID, BackupFilePath and BackupPartialPath give the name for a new backup, and Delete
 * and Maximize remove files and entries together.
 */
#include "store/RestoreList.h"

#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

#include "core/FileIO.h"
#include "core/OutputFiles.h"

namespace fs = std::filesystem;

namespace orv {

namespace {

// At most nine digits, so stoi and stol can never overflow: 999999999 fits into int.
bool AllDigits(std::string_view AText) {
  return !AText.empty() && AText.size() <= 9 &&
         std::all_of(AText.begin(), AText.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string IdText(int AId) {
  char id[16];
  // The %.3d format pads to at least three digits: 7 becomes "007", while 1234 stays "1234".
  std::snprintf(id, sizeof id, "%.3d", AId);
  return id;
}

// "<target>.<pid>.partial": the pid tells a live writer from a dead one.
constexpr std::string_view PartialSuffix = ".partial";

bool ProcessRuns(long APid) {
  // A pid of 0 or less would address process groups in kill, so it counts as not running.
  if (APid <= 0) return false;
  // Signal 0 only tests whether the process exists; EPERM means it exists but belongs to another
  // user.
  return ::kill(static_cast<pid_t>(APid), 0) == 0 || errno == EPERM;
}

// A partial file of ABaseName left by a program that no longer runs.
bool StalePartial(const std::string& AName, const std::string& ABaseName) {
  // The name must be the base, ".", the id digits, ".", the pid digits and ".partial". For
  // example, "Orvandel.db3.012.4711.partial" gives middle "012.4711", so the id is 012 and the pid
  // is 4711.
  if (AName.size() <= ABaseName.size() + PartialSuffix.size() ||
      AName.compare(0, ABaseName.size() + 1, ABaseName + ".") != 0 ||
      !AName.ends_with(PartialSuffix))
    return false;
  std::string middle = AName.substr(ABaseName.size() + 1,
                                    AName.size() - ABaseName.size() - 1 - PartialSuffix.size());
  auto dot = middle.find('.');
  if (dot == std::string::npos || !AllDigits(middle.substr(0, dot)) ||
      !AllDigits(middle.substr(dot + 1)))
    return false;
  // A partial file whose pid still runs is left alone, since a backup may be in progress.
  return !ProcessRuns(std::stol(middle.substr(dot + 1)));
}

}  // namespace

std::string BackupDirectoryOf(const std::string& ADatabasePath) {
  return BackupFolderOf(ADatabasePath);
}

std::string BackupBaseName(const std::string& ADatabasePath) {
  return fs::path(ADatabasePath).filename().string();
}

std::string LegacyBackupBaseName(const std::string& ADatabasePath) {
  const fs::path path(ADatabasePath);
  // For example, "/d/Orvandel.db3" gives "Orvandel", but "/d/x.sqlite" gives "".
  if (path.extension() != ".db3" || path.stem().empty()) return {};
  std::error_code ec;
  fs::path sibling = path;
  sibling.replace_extension();
  // symlink_status also counts a dangling link as present; a status error reads as not existing.
  if (fs::exists(fs::symlink_status(sibling, ec))) return {};
  return path.stem().string();
}

std::string BackupFilePath(const std::string& ADatabasePath, int AId) {
  return (fs::path(BackupDirectoryOf(ADatabasePath)) /
          (BackupBaseName(ADatabasePath) + "." + IdText(AId)))
      .string();
}

bool IsBackupOf(const std::string& ABackupPath, const std::string& ADatabasePath) {
  const fs::path backup(ABackupPath);
  const std::string name = backup.filename().string();
  const std::string legacy = LegacyBackupBaseName(ADatabasePath);
  if (BackupFileId(name, BackupBaseName(ADatabasePath)) < 0 &&
      (legacy.empty() || BackupFileId(name, legacy) < 0))
    return false;
  std::error_code ec;
  // A bare file name is compared with the current folder. equivalent fails with ec when either
  // folder is missing, which gives false.
  const bool same = fs::equivalent(backup.parent_path().empty() ? "." : backup.parent_path(),
                                   BackupDirectoryOf(ADatabasePath), ec);
  return same && !ec;
}

int BackupFileId(const std::string& AFileName, const std::string& ABaseName) {
  // For example, base "Orvandel.db3" with "Orvandel.db3.007" gives 7; with "Orvandel.007" the
  // prefix does not match, which gives -1.
  if (AFileName.size() <= ABaseName.size() + 1 ||
      AFileName.compare(0, ABaseName.size(), ABaseName) != 0 || AFileName[ABaseName.size()] != '.')
    return -1;
  std::string digits = AFileName.substr(ABaseName.size() + 1);
  if (!AllDigits(digits)) return -1;
  return std::stoi(digits);
}

std::string BackupPartialPath(const std::string& ATarget) {
  return ATarget + "." + std::to_string(::getpid()) + std::string(PartialSuffix);
}

bool ReadBackupInfo(const std::string& APath, TRestoreInfo& AInfo) {
  AInfo = TRestoreInfo{};
  sqlite3* db = nullptr;
  // As in the connection constructor, a relative name is anchored at the current folder so that
  // SQLite reads it as a plain path.
  const std::string name = APath.starts_with('/') ? APath : "./" + APath;
  bool ok = false;
  if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    // Only the first Restore row is read.
    if (sqlite3_prepare_v2(db, "SELECT Date,DBVersion,Provider,SWVersion,Comment FROM Restore;", -1,
                           &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      AInfo.Datum = sqlite3_column_double(st, 0);
      AInfo.DBVersion = sqlite3_column_int(st, 1);
      AInfo.Provider = sqlite3_column_int(st, 2);
      const unsigned char* sw = sqlite3_column_text(st, 3);
      AInfo.SWVersion = sw ? reinterpret_cast<const char*>(sw) : "";
      const unsigned char* comment = sqlite3_column_text(st, 4);
      AInfo.Comment = comment ? reinterpret_cast<const char*>(comment) : "";
      ok = true;
    }
    sqlite3_finalize(st);
  }
  // The close also runs after a failed open, which leaves a handle to free; on a null handle it
  // does nothing.
  sqlite3_close(db);
  return ok;
}

TRestoreList::TRestoreList(std::string ADatabasePath) : FDatabasePath(std::move(ADatabasePath)) {
  Load(false);
}

void TRestoreList::Load(bool AVerifyVersion) {
  FItems.clear();
  const std::string dir = Directory();
  const std::string base = BackupBaseName(FDatabasePath);
  const std::string legacy = LegacyBackupBaseName(FDatabasePath);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  std::vector<TRestore> older;
  // An iteration error ends the scan quietly, keeping what was listed so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    const std::string name = it->path().filename().string();
    if (StalePartial(name, base) || (!legacy.empty() && StalePartial(name, legacy))) {
      fs::remove(it->path(), e2);
      // The journal of an interrupted write is removed with it.
      fs::remove(it->path().string() + "-journal", e2);
      continue;
    }
    int id = BackupFileId(name, base);
    const bool current = id >= 0;
    // A current name is tried first, and only a name that does not match it is tried as legacy.
    if (!current && !legacy.empty()) id = BackupFileId(name, legacy);
    if (id < 0) continue;
    TRestore r;
    if (!ReadBackupInfo(it->path().string(), r.Info)) continue;
    // A backup from another database version is skipped only when the caller asks for it.
    if (AVerifyVersion && r.Info.DBVersion != TKovoTables::Version()) continue;
    r.Id = id;
    r.Path = it->path().string();
    (current ? FItems : older).push_back(std::move(r));
  }
  // One id names one backup: an older file whose id a current one holds is
  // not listed (its id could not select it).
  for (TRestore& r : older)
    if (std::none_of(FItems.begin(), FItems.end(), [&](const TRestore& c) { return c.Id == r.Id; }))
      FItems.push_back(std::move(r));
  Sort();
}

void TRestoreList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const TRestore& a, const TRestore& b) {
    // Newest date first, and equal dates put the higher id first: ids 3 and 5 of one date list as
    // 5, 3.
    if (a.Info.Datum != b.Info.Datum) return a.Info.Datum > b.Info.Datum;
    return a.Id > b.Id;
  });
}

bool TRestoreList::Delete(int AIndex, std::string& AError) {
  AError.clear();
  if (AIndex < 0 || AIndex >= Count()) return false;
  // The path is copied because the entry may be erased below.
  const std::string path = FItems[static_cast<size_t>(AIndex)].Path;
  std::string message;
  if (!TFileIO::DeleteFile(message, path)) {
    AError = path + ": " + message;
    return false;
  }
  FItems.erase(FItems.begin() + AIndex);
  return true;
}

int TRestoreList::FreeID() const {
  std::set<int> used;
  for (const auto& r : FItems) used.insert(r.Id);
  // For example, with listed ids {1,2,4} and an unlisted file "<base>.003" on disk, the result is
  // 5.
  for (int id = 1;; ++id) {
    if (used.count(id)) continue;
    // A file of that name that is not listed (no Restore row, another
    // version, unreadable) must not be overwritten.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(BackupFilePath(FDatabasePath, id), ec))) continue;
    const std::string legacy = LegacyBackupBaseName(FDatabasePath);
    if (!legacy.empty() &&
        fs::exists(fs::symlink_status(fs::path(Directory()) / (legacy + "." + IdText(id)), ec)))
      continue;
    return id;
  }
}

bool TRestoreList::Maximize(std::string& AError, int AKeepId) {
  AError.clear();
  while (Count() > MaxCount) {
    // This relies on the newest-first order from Sort, so the last entry is the oldest. Skipping
    // the kept id deletes the one before it; since Count exceeds MaxCount, that index is still
    // valid.
    int oldest = Count() - 1;
    if (FItems[static_cast<size_t>(oldest)].Id == AKeepId) --oldest;
    // A failed deletion stops the loop, leaving the rest listed.
    if (!Delete(oldest, AError)) return false;
  }
  return true;
}

}  // namespace orv
