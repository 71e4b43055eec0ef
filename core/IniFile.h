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

  std::string ReadString(const std::string& ASection, const std::string& AKey,
                         const std::string& ADefault) const;
  // Changes the value in memory and writes the whole file at once
  // (temporary file, then rename, so a crash never leaves half a file).
  // Answers false when the file could not be written.
  bool WriteString(const std::string& ASection, const std::string& AKey, const std::string& AValue);

  const std::string& FileName() const { return FFileName; }

private:
  bool Save() const;

  std::string FFileName;
  std::vector<std::string> FLines;
};

}  // namespace orv
