// Making a backup of the open database and putting a backup back in its
// place. Neither ever leaves a half-written file under a name that counts:
// copies are written under a temporary name, checked, then renamed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "store/RestoreList.h"

namespace orv {

class TPMDatabase;
class TSQLite3DatabaseExt;

// Called between the steps of a copy with the pages still to copy and the
// total; it may throw to cut the copy short (tests stand in for a kill).
using TCopyProgress = std::function<void(int ARemaining, int ATotal)>;

// Copies the open database ASource into the new file ATarget with SQLite's
// online backup: written under a temporary name, checked ("ok" integrity and
// a readable Restore row), then given its name, which must not exist yet.
// Refuses while ASource has a transaction open. On failure nothing is left
// behind and AError says why.
bool MakeBackupFile(TSQLite3DatabaseExt& ASource, const std::string& ATarget, std::string& AError,
                    const TCopyProgress& AProgress = {});
// The same, with AInfo written as the copy's Restore row before the check;
// ASource itself is not changed, so a backup that fails (a full disk, a kill)
// leaves no row describing a backup that does not exist. The caller records
// AInfo in the database once the backup stands.
bool MakeBackupFile(TSQLite3DatabaseExt& ASource, const std::string& ATarget,
                    const TRestoreInfo& AInfo, std::string& AError,
                    const TCopyProgress& AProgress = {});

// Puts a backup in place of the database file, in steps, so that the old file
// stays until the new one has been opened. A database path that is a link
// stays a link: the file it points to is replaced.
class TRestoreJob {
 public:
  TRestoreJob(std::string ADatabasePath, TRestore ABackup);
  // Removes what an unfinished job left (the checked copy).
  ~TRestoreJob();
  TRestoreJob(const TRestoreJob&) = delete;
  TRestoreJob& operator=(const TRestoreJob&) = delete;

  // Any thread, the database may stay open: copies the backup beside the
  // database and checks the copy (opens, "ok" integrity, Restore row, a
  // version not newer than this program's). Refuses a backup that is not
  // named as one of this database file's (another file's backup).
  bool Prepare(std::string& AError, const TCopyProgress& AProgress = {});
  // Every connection to the database closed: the checked copy takes the
  // database's name; the old file is kept under another name. Refuses while
  // another program holds the database.
  bool Swap(std::string& AError);
  // The new file has been opened: the old one goes.
  void Finish();
  // Opening the new file failed: the old file comes back.
  bool Revert(std::string& AError);

  const TRestore& Backup() const { return FBackup; }

 private:
  std::string FDatabasePath;  // as given: names the backups
  std::string FFilePath;      // the file itself, where a link leads
  TRestore FBackup;
  std::string FCopy;  // the checked copy beside the database
  std::string FKept;  // the old file while the new one is tried
  bool FSwapped = false;
};

// Removes what killed programs left beside the database file at APath (and,
// for a link, beside the file it points to): the kept old file and the
// checked copy of a restore ("<file>.<pid>.kept", "<file>.<pid>.restore") and
// the new file of a create ("<file>.new<pid>-<n>"), with their journals. Files
// of a program that still runs are left alone.
void RemoveLeftovers(const std::string& APath);

// True (with AError) while another connection holds the database at APath;
// a file that is missing or no database counts as free.
bool DatabaseInUse(const std::string& APath, std::string& AError);

// The whole restore for callers without a window. ADb (open on the database)
// is closed and replaced by an object on the restored file; on any failure
// the old file is reopened into ADb and AError says why.
bool RestoreDatabase(std::unique_ptr<TPMDatabase>& ADb, const TRestore& ABackup,
                     std::string& AError, const TCopyProgress& AProgress = {});

}  // namespace orv
