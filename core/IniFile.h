// A plain INI file: "[Section]" lines followed by "key=value" lines. Reads keep
// every line (other sections, comments) so writes change only their key;
// names compare without regard to case, as Windows INI files do.
#pragma once

#include <string>
#include <vector>

namespace orv {

class TIniFile {
 public:
  // Loads AFileName; a missing or unreadable file reads as empty.
  explicit TIniFile(std::string AFileName);

  // False when the file exists but could not be read: writes then refuse.
  bool Readable() const { return FReadable; }

  std::string ReadString(const std::string& ASection, const std::string& AKey,
                         const std::string& ADefault) const;
  // Re-reads the file, changes the value and writes the whole file at once
  // (a temporary file of its own, then rename, so a crash never leaves half a
  // file and a reader sees the old or the new file). Writes of one process
  // are serialised; the file keeps its mode, and a link keeps pointing at it.
  // Answers false when the file could not be read or written.
  bool WriteString(const std::string& ASection, const std::string& AKey, const std::string& AValue);

  const std::string& FileName() const { return FFileName; }

 private:
  bool Save() const;

  std::string FFileName;
  std::vector<std::string> FLines;
  bool FReadable = true;
};

}  // namespace orv
