#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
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

namespace {

bool PlainFileNameChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

// FNV-1a: a fixed-width digest of a name too long for one file name.
std::uint64_t NameDigest(const std::string& AName) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : AName) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string TSingleInstance::LockFilePath(const std::string& AName) {
  // The name may hold anything the user typed as argument: every other
  // character is hex-encoded, so the lock stays inside the runtime folder and
  // two different names never share one lock.
  static const char* const kHex = "0123456789ABCDEF";
  std::string safe;
  for (char c : AName) {
    unsigned char u = static_cast<unsigned char>(c);
    if (PlainFileNameChar(u)) {
      safe += c;
    } else {
      safe += '%';
      safe += kHex[u >> 4];
      safe += kHex[u & 0xF];
    }
  }
  // A file name has room for about 255 bytes: a long name keeps its start
  // and gets a digest and the length of the whole.
  if (safe.size() > 200) {
    std::uint64_t h = NameDigest(AName);
    std::string digest;
    for (int shift = 60; shift >= 0; shift -= 4) digest += kHex[(h >> shift) & 0xF];
    safe = safe.substr(0, 160) + "-" + digest + "-" + std::to_string(AName.size());
  }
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
