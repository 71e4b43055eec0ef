#include "core/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "core/OutputFiles.h"
#include "core/SameText.h"

namespace fs = std::filesystem;

namespace orv {

namespace {

// Writes of this process reach their files one at a time: each re-reads the
// file, changes its key and replaces the file before the next one starts, so
// no write undoes another's.
std::mutex gWriteLock;

// The whole file; false when it exists but cannot be read. A missing file
// reads as empty.
bool ReadLines(const std::string& AFileName, std::vector<std::string>& ALines) {
  ALines.clear();
  int fd = ::open(AFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  std::string text;
  char buf[8192];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) return false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ALines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// The file a path finally names: a link is followed (also one whose target
// does not exist yet), so writing replaces the target and keeps the link.
std::string FinalTarget(const std::string& APath) {
  fs::path p = APath;
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    fs::path next = fs::read_symlink(p, ec);
    if (ec) break;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return p.string();
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// "[Name]" -> Name; other lines -> nothing.
bool SectionOf(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  name = Trim(t.substr(1, t.size() - 2));
  return true;
}

bool KeyOf(const std::string& line, std::string& key, std::string& value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '#') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

}  // namespace

TIniFile::TIniFile(std::string AFileName) : FFileName(std::move(AFileName)) {
  FReadable = ReadLines(FFileName, FLines);
}

std::string TIniFile::ReadString(const std::string& ASection, const std::string& AKey,
                                 const std::string& ADefault) const {
  bool inSection = false;
  for (const auto& line : FLines) {
    std::string name, key, value;
    if (SectionOf(line, name)) {
      inSection = SameTextAscii(name, ASection);
    } else if (inSection && KeyOf(line, key, value) && SameTextAscii(key, AKey)) {
      return value;
    }
  }
  return ADefault;
}

bool TIniFile::WriteString(const std::string& ASection, const std::string& AKey,
                           const std::string& AValue) {
  // A line break would split the entry and add lines of its own.
  if ((AKey + AValue).find_first_of("\r\n") != std::string::npos) return false;
  std::lock_guard<std::mutex> lock(gWriteLock);
  // The file as it is now (another object may have written it meanwhile); a
  // file that cannot be read is never replaced, or its other keys would be lost.
  FReadable = ReadLines(FFileName, FLines);
  if (!FReadable) return false;
  const std::string entry = AKey + "=" + AValue;
  bool inSection = false;
  size_t sectionEnd = std::string::npos;  // where a new key of the section goes
  for (size_t i = 0; i < FLines.size(); ++i) {
    std::string name, key, value;
    if (SectionOf(FLines[i], name)) {
      if (inSection) break;
      inSection = SameTextAscii(name, ASection);
      if (inSection) sectionEnd = i + 1;
    } else if (inSection) {
      if (KeyOf(FLines[i], key, value) && SameTextAscii(key, AKey)) {
        FLines[i] = entry;
        return Save();
      }
      if (!Trim(FLines[i]).empty()) sectionEnd = i + 1;
    }
  }
  if (sectionEnd == std::string::npos) {
    if (!FLines.empty() && !Trim(FLines.back()).empty()) FLines.emplace_back();
    FLines.push_back("[" + ASection + "]");
    FLines.push_back(entry);
  } else {
    FLines.insert(FLines.begin() + static_cast<long>(sectionEnd), entry);
  }
  return Save();
}

bool TIniFile::Save() const {
  std::string text;
  for (const auto& line : FLines) text += line + "\n";
  const std::string target = FinalTarget(FFileName);
  if (!OutputFileRefusal(target).empty()) return false;
  // The replacement keeps the mode (and, where allowed, the owner) of the file it replaces.
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    tmp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = true;
  if (existed) {
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only the superuser may give a file away; the mode still holds.
    }
  }
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // On disk before it replaces the old file, so a crash leaves one or the other.
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

}  // namespace orv
