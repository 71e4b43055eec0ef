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
  if (home.empty()) return {};
  return IncludeTrailingPathDelimiter(home) + ASub;
}

std::string Home() {
  std::string h = Env("HOME");
  return h;
}

}  // namespace

std::string IncludeTrailingPathDelimiter(const std::string& APath) {
  if (!APath.empty() && APath.back() == PathDelim) return APath;
  return APath + PathDelim;
}

std::string ExtractFileDir(const std::string& APath) {
  auto pos = APath.find_last_of(PathDelim);
  return pos == std::string::npos ? std::string() : APath.substr(0, pos);
}

std::string MyUserHomePath() {
  std::string r = Relocated("home");
  return r.empty() ? Home() : r;
}

std::string CommonAppDataPath() {
  std::string r = Relocated("data");
  if (!r.empty()) return r;
  std::string x = Env("XDG_DATA_HOME");
  if (!x.empty()) return x;
  std::string h = Home();
  return h.empty() ? std::string() : h + "/.local/share";
}

std::string MyLocalHomePath() {
  std::string r = Relocated("config");
  if (!r.empty()) return r;
  std::string x = Env("XDG_CONFIG_HOME");
  if (!x.empty()) return x;
  std::string h = Home();
  return h.empty() ? std::string() : h + "/.config";
}

std::string MyDocumentsPath() {
  std::string r = Relocated("documents");
  if (!r.empty()) return r;
  std::string x = Env("XDG_DOCUMENTS_DIR");
  if (!x.empty()) return x;
  std::string h = Home();
  if (h.empty()) return {};
  std::error_code ec;
  return std::filesystem::is_directory(h + "/Documents", ec) ? h + "/Documents" : h;
}

std::string MyDefaultDatabaseFolder() { return CommonAppDataPath() + PathDelim + "Pemberholt"; }

std::string MyDefaultDatabasePath() {
  return MyDefaultDatabaseFolder() + PathDelim + "Orvandel" + ".db3";
}

std::string MyLocalAppdataPath() { return MyLocalHomePath() + PathDelim + "Pemberholt"; }

std::string MyInifilePath() { return MyLocalAppdataPath() + PathDelim + "Orvandel" + ".ini"; }

std::string MyExePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string MyRuntimePath() {
  std::string r = Relocated("run");
  if (!r.empty()) return r;
  std::string x = Env("XDG_RUNTIME_DIR");
  if (!x.empty()) return x;
  return std::filesystem::temp_directory_path().string();
}

}  // namespace orv
