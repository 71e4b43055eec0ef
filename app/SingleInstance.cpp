#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "core/Paths.h"

namespace orv {

std::string TSingleInstance::SemaphorName(const std::string& AAppName, const std::string& AParam) {
  std::string name = std::filesystem::path(AAppName).stem().string() + AParam;
  std::string out;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isspace(u)) continue;
    out += static_cast<char>(std::toupper(u));
  }
  return out;
}

std::string TSingleInstance::LockFilePath(const std::string& AName) {
  // The name may hold anything the user typed as argument: keep it inside
  // the runtime folder by replacing separators and other odd characters.
  std::string safe;
  for (char c : AName) {
    unsigned char u = static_cast<unsigned char>(c);
    safe += (std::isalnum(u) || c == '-' || c == '_' || c == '.') ? c : '_';
  }
  if (safe.size() > 200) safe.resize(200);
  return IncludeTrailingPathDelimiter(MyRuntimePath()) + "orvandel-" + safe + ".lock";
}

bool TSingleInstance::Activate(const std::string& AAppName, const std::string& AParam) {
  std::string path = LockFilePath(SemaphorName(AAppName, AParam));
  std::error_code ec;
  std::filesystem::create_directories(ExtractFileDir(path), ec);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no guard available: the program runs
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error != EWOULDBLOCK;
  }
  // Held open (and locked) until the process ends.
  return true;
}

}  // namespace orv
