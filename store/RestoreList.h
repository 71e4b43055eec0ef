// The backups of a database file: copies in the folder "ORVbackup" beside it,
// each named after the database's file name and a numeric id, each describing
// itself through its Restore row. Two databases in one folder (my.db3 and
// my.sqlite) share the folder but never a backup.
#pragma once

#include <string>
#include <vector>

#include "store/KovoTables.h"

namespace orv {

struct TRestore {
  TRestoreInfo Info;
  int Id = 0;
  std::string Path;
};

// The backup folder of the database file at ADatabasePath.
std::string BackupDirectoryOf(const std::string& ADatabasePath);
// The name the database's backups are named after: its file name
// ("Orvandel.db3").
std::string BackupBaseName(const std::string& ADatabasePath);
// The name older versions named backups after, the file name without its
// extension ("Orvandel" for Orvandel.db3). Such backups are still read, but
// only for a database of the default extension ".db3", and not while a file
// of that name (a database without extension) stands beside it, whose
// backups would carry the same names; empty otherwise.
std::string LegacyBackupBaseName(const std::string& ADatabasePath);
// The backup file of id AId: file name, ".", the id with at least three digits.
std::string BackupFilePath(const std::string& ADatabasePath, int AId);
// Whether the file at ABackupPath is named as a backup of the database at
// ADatabasePath and lies in its backup folder.
bool IsBackupOf(const std::string& ABackupPath, const std::string& ADatabasePath);
// The id of a file name that is ABaseName, "." and digits only; -1 otherwise.
int BackupFileId(const std::string& AFileName, const std::string& ABaseName);
// The name a backup of id AId is written under until it is complete and checked.
std::string BackupPartialPath(const std::string& ATarget);
// Reads the Restore row of a file without changing it (read-only); false for
// a file that is no database, has no readable row or cannot be opened.
bool ReadBackupInfo(const std::string& APath, TRestoreInfo& AInfo);

// The available backups, newest first.
class TRestoreList {
 public:
  static constexpr int MaxCount = 10;

  // Lists the backups of the database at ADatabasePath (Load(false)).
  explicit TRestoreList(std::string ADatabasePath);

  // Rebuilds the list from the folder: only this database's backups with a
  // readable Restore row (and, with AVerifyVersion, of the current version).
  // Partial files that no running program writes any more are removed.
  void Load(bool AVerifyVersion);
  int Count() const { return static_cast<int>(FItems.size()); }
  const TRestore& operator[](int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)); }
  const std::vector<TRestore>& Items() const { return FItems; }
  void Add(const TRestore& AItem) { FItems.push_back(AItem); }
  // Newest first.
  void Sort();
  // Deletes the backup file and, on success, the entry; AError says why not.
  bool Delete(int AIndex, std::string& AError);
  // The smallest positive id neither listed nor taken by a file of that name
  // (under the current or the older naming).
  int FreeID() const;
  // Deletes the oldest backups (files included) beyond MaxCount, never the
  // one of id AKeepId (a backup just restored); false (with AError) when a
  // file could not be deleted.
  bool Maximize(std::string& AError, int AKeepId = 0);

  const std::string& DatabasePath() const { return FDatabasePath; }
  std::string Directory() const { return BackupDirectoryOf(FDatabasePath); }

 private:
  std::string FDatabasePath;
  std::vector<TRestore> FItems;
};

}  // namespace orv
