/*
 * Keeps a process-wide count of open database paths and answers whether writing a file or using a
 * folder would touch one of them. A target is compared with each database's SQLite files and
 * ORVbackup folders, both as named and with links resolved. The refusal functions answer a message
 * or an empty string, and CheckOutputFile throws that message.
 */
#include "core/OutputFiles.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace orv {

namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, int>& Registry() {
  static std::map<std::string, int> open;
  return open;
}

std::vector<std::string> OpenDatabases() {
  // The paths are copied out so that the checks, which touch the file system, run without the
  // lock.
  std::lock_guard guard(RegistryLock());
  std::vector<std::string> paths;
  for (const auto& [path, count] : Registry()) paths.push_back(path);
  return paths;
}

// The absolute path with "." and ".." gone and links resolved, as far as the
// file exists; a final link whose target is missing is followed by hand, so a
// dangling link to a journal name still counts as that journal.
fs::path Resolved(const fs::path& APath) {
  std::error_code ec;
  fs::path p = fs::absolute(APath, ec);
  if (ec) p = APath;
  // At most 40 hops, so a link cycle ends. Each pass lets weakly_canonical resolve what exists and
  // then follows a final link by hand.
  for (int hops = 0; hops < 40; ++hops) {
    fs::path w = fs::weakly_canonical(p, ec);
    if (ec) w = p.lexically_normal();
    if (!fs::is_symlink(fs::symlink_status(w, ec))) return w;
    const fs::path target = fs::read_symlink(w, ec);
    if (ec) return w;
    p = target.is_absolute() ? target : w.parent_path() / target;
  }
  return p.lexically_normal();
}

bool SameFile(const fs::path& A, const fs::path& B) {
  std::error_code ea, eb;
  // equivalent needs both paths to exist; otherwise, or when it fails, the resolved paths are
  // compared as text.
  if (fs::exists(A, ea) && fs::exists(B, eb)) {
    std::error_code ec;
    const bool same = fs::equivalent(A, B, ec);
    if (!ec) return same;
  }
  return Resolved(A) == Resolved(B);
}

// The files SQLite keeps for the database: beside the name given and, for a
// link, beside the file it points to (where SQLite puts its journals).
std::vector<fs::path> DatabaseFiles(const std::string& ADatabase) {
  std::vector<fs::path> files;
  // Eight candidates: the given name and its resolved form, each bare and with the three SQLite
  // side-file suffixes.
  for (const fs::path& base : {fs::path(ADatabase), Resolved(ADatabase)})
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      files.push_back(base.string() + suffix);
  return files;
}

std::vector<fs::path> BackupFolders(const std::string& ADatabase) {
  // The backup folder beside the given name and the one beside the file a link leads to.
  return {fs::path(BackupFolderOf(ADatabase)), Resolved(ADatabase).parent_path() / "ORVbackup"};
}

// AFolder itself or any folder above it is one of AFolders.
bool Within(const fs::path& AFolder, const std::vector<fs::path>& AFolders) {
  const fs::path resolved = Resolved(AFolder);
  for (fs::path p = resolved; !p.empty(); p = p.parent_path()) {
    for (const fs::path& f : AFolders)
      if (SameFile(p, f)) return true;
    // The root is its own parent, so the climb stops there.
    if (p == p.parent_path()) break;
  }
  return false;
}

bool FolderHoldsDatabase(const std::string& AFolder, const std::string& ADatabase) {
  if (Within(AFolder, BackupFolders(ADatabase))) return true;
  for (const fs::path& f : DatabaseFiles(ADatabase))
    if (SameFile(AFolder, Resolved(f).parent_path())) return true;
  return false;
}

std::string Refusal(const std::string& APath) {
  return "Refusing to write over the database: " + APath;
}

}  // namespace

void RegisterOpenDatabase(const std::string& APath) {
  if (APath.empty()) return;
  std::lock_guard guard(RegistryLock());
  // Counted, so a path registered twice stays registered until it is unregistered twice.
  ++Registry()[APath];
}

void UnregisterOpenDatabase(const std::string& APath) {
  std::lock_guard guard(RegistryLock());
  auto it = Registry().find(APath);
  // An unknown path is ignored, and an entry goes once its count reaches zero.
  if (it != Registry().end() && --it->second <= 0) Registry().erase(it);
}

std::string BackupFolderOf(const std::string& ADatabasePath) {
  return (fs::path(ADatabasePath).parent_path() / "ORVbackup").string();
}

bool WritesOverDatabase(const std::string& ATarget, const std::string& ADatabase) {
  if (ATarget.empty() || ADatabase.empty()) return false;
  for (const fs::path& f : DatabaseFiles(ADatabase))
    if (SameFile(ATarget, f)) return true;
  // Also refused is any file whose folder is a backup folder of the database or lies below one.
  return Within(Resolved(ATarget).parent_path(), BackupFolders(ADatabase));
}

std::string OutputFileRefusal(const std::string& ATarget, const std::string& ADatabase) {
  std::vector<std::string> databases = OpenDatabases();
  // ADatabase is checked in addition to the registered paths, whether or not it is open.
  if (!ADatabase.empty()) databases.push_back(ADatabase);
  for (const std::string& db : databases)
    if (WritesOverDatabase(ATarget, db)) return Refusal(ATarget);
  return {};
}

std::string OutputFolderRefusal(const std::string& AFolder, const std::string& ADatabase) {
  if (AFolder.empty()) return {};
  std::vector<std::string> databases = OpenDatabases();
  if (!ADatabase.empty()) databases.push_back(ADatabase);
  for (const std::string& db : databases)
    if (FolderHoldsDatabase(AFolder, db)) return Refusal(AFolder);
  return {};
}

void CheckOutputFile(const std::string& ATarget, const std::string& ADatabase) {
  const std::string refusal = OutputFileRefusal(ATarget, ADatabase);
  if (!refusal.empty()) throw std::runtime_error(refusal);
}

}  // namespace orv
