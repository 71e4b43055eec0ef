#include "core/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace orv {

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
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
  std::ifstream in(FFileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    FLines.push_back(line);
  }
}

std::string TIniFile::ReadString(const std::string& ASection, const std::string& AKey,
                                 const std::string& ADefault) const {
  bool inSection = false;
  for (const auto& line : FLines) {
    std::string name, key, value;
    if (SectionOf(line, name)) {
      inSection = SameName(name, ASection);
    } else if (inSection && KeyOf(line, key, value) && SameName(key, AKey)) {
      return value;
    }
  }
  return ADefault;
}

bool TIniFile::WriteString(const std::string& ASection, const std::string& AKey,
                           const std::string& AValue) {
  // A line break would split the entry and add lines of its own.
  if ((AKey + AValue).find_first_of("\r\n") != std::string::npos) return false;
  const std::string entry = AKey + "=" + AValue;
  bool inSection = false;
  size_t sectionEnd = std::string::npos;  // where a new key of the section goes
  for (size_t i = 0; i < FLines.size(); ++i) {
    std::string name, key, value;
    if (SectionOf(FLines[i], name)) {
      if (inSection) break;
      inSection = SameName(name, ASection);
      if (inSection) sectionEnd = i + 1;
    } else if (inSection) {
      if (KeyOf(FLines[i], key, value) && SameName(key, AKey)) {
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
  const std::string tmp = FFileName + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // On disk before it replaces the old file, so a crash leaves one or the other.
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), FFileName.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

}  // namespace orv
