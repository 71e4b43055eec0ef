/*
 * Works out where the program's folders lie from the environment: with ORVANDEL_HOME set, each
 * folder is a fixed subfolder below it; otherwise an XDG variable is used, then a fixed path under
 * HOME. KnownFolder picks the relocated folder or the XDG value, and OrUnderHome falls back to the
 * home folder. The database, ini and demo paths append fixed names to those folders. An empty
 * string means no folder could be found.
 */
#include "core/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace orv {

namespace {

std::string Env(const char* AName) {
  const char* v = std::getenv(AName);
  return v ? std::string(v) : std::string();
}

// With ORVANDEL_HOME set every folder lives below it.
std::string Relocated(const char* ASub) {
  std::string home = Env("ORVANDEL_HOME");
  // An unset or empty ORVANDEL_HOME yields "", which callers take as the signal to fall back;
  // ORVANDEL_HOME=/t and /t/ both give "/t/data".
  if (home.empty()) return {};
  return IncludeTrailingPathDelimiter(home) + ASub;
}

std::string Home() { return Env("HOME"); }

// The folder below ORVANDEL_HOME when that is set, else the XDG variable's
// value; empty when neither says anything.
std::string KnownFolder(const char* ASub, const char* AXdgVar) {
  std::string r = Relocated(ASub);
  return r.empty() ? Env(AXdgVar) : r;
}

// AFolder when set, else the home folder followed by AHomeSub (empty without a home).
std::string OrUnderHome(const std::string& AFolder, const char* AHomeSub) {
  if (!AFolder.empty()) return AFolder;
  std::string h = Home();
  // With no XDG_DATA_HOME and HOME=/h, CommonAppDataPath gives "/h/.local/share".
  return h.empty() ? std::string() : h + AHomeSub;
}

}  // namespace

std::string IncludeTrailingPathDelimiter(const std::string& APath) {
  if (!APath.empty() && APath.back() == PathDelim) return APath;
  return APath + PathDelim;
}

std::string ExtractFileDir(const std::string& APath) {
  auto pos = APath.find_last_of(PathDelim);
  // "/a/b.db" gives "/a"; "/b.db" gives "" as well, since the separator sits at position 0.
  return pos == std::string::npos ? std::string() : APath.substr(0, pos);
}

std::string MyUserHomePath() {
  std::string r = Relocated("home");
  return r.empty() ? Home() : r;
}

std::string CommonAppDataPath() {
  return OrUnderHome(KnownFolder("data", "XDG_DATA_HOME"), "/.local/share");
}

std::string MyLocalHomePath() {
  return OrUnderHome(KnownFolder("config", "XDG_CONFIG_HOME"), "/.config");
}

std::string MyDocumentsPath() {
  std::string r = KnownFolder("documents", "XDG_DOCUMENTS_DIR");
  if (!r.empty()) return r;
  std::string h = Home();
  if (h.empty()) return {};
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable Documents folder from throwing; the home
  // folder is then used.
  return std::filesystem::is_directory(h + "/Documents", ec) ? h + "/Documents" : h;
}

bool ForceDocumentsFolderFor(const std::string& AFilePath) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(AFilePath).parent_path().lexically_normal();
  std::error_code ec;
  // A bare file name has an empty parent (the current folder) and counts as present; an existing
  // folder is never touched.
  if (folder.empty() || fs::is_directory(folder, ec)) return true;
  const std::string documents = MyDocumentsPath();
  if (documents.empty()) return false;
  // "a/b/" and "a/b" are one folder.
  if (folder != (fs::path(documents) / "").parent_path().lexically_normal()) return false;
  // Creates missing parents too; failures land in ec, and the is_directory check below reports
  // them.
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec);
}

std::string MyDefaultDatabaseFolder() { return CommonAppDataPath() + PathDelim + "Pemberholt"; }

std::string MyDefaultDatabasePath() {
  return MyDefaultDatabaseFolder() + PathDelim + "Orvandel" + ".db3";
}

std::string MyDemoDatabasePath() {
  return MyDefaultDatabaseFolder() + PathDelim + "Orvandel Demo" + ".db3";
}

std::string MyLocalAppdataPath() { return MyLocalHomePath() + PathDelim + "Pemberholt"; }

std::string MyInifilePath() { return MyLocalAppdataPath() + PathDelim + "Orvandel" + ".ini"; }

std::string MyExePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The Linux /proc link to the running executable; if it cannot be read, the result is "", which
  // ShareFolderOf turns into "".
  return ec ? std::string() : p.string();
}

std::string ShareFolderOf(const std::string& AExePath) {
  if (AExePath.empty()) return {};
  namespace fs = std::filesystem;
  const fs::path share =
      (fs::path(AExePath).parent_path() / ".." / "share" / "orvandel").lexically_normal();
  std::error_code ec;
  return fs::is_directory(share, ec) ? share.string() : std::string();
}

std::string MyShareFolder() { return ShareFolderOf(MyExePath()); }

std::string MyRuntimePath() {
  std::string r = KnownFolder("run", "XDG_RUNTIME_DIR");
  if (!r.empty()) return r;
  // A TMPDIR naming a missing folder must not keep the program from starting.
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  // The error_code overload returns an error instead of throwing, so /tmp is used.
  return ec ? std::string("/tmp") : tmp.string();
}

}  // namespace orv
