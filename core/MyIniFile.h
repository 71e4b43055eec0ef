// The per-user configuration file: the database location, the folder for
// debug and export files, the CSI data program's folders and the tutorial
// samples folder. Every class operation opens the file, does its one read or
// write and closes it again, so nothing is cached between calls.
#pragma once

#include <memory>
#include <string>

namespace orv {

class TIniFile;

// The value of a section that holds a single path.
struct TIniDataSection {
  std::string Path;
};

// The CSI data program's folders.
struct TCSIDirectories {
  std::string Root;
  std::string Archive;
  std::string Data;
  std::string Update;  // the update program (a file)

  static TCSIDirectories Create(const std::string& ARoot);
  // Root, Archive and Data are folders and Update is a file.
  bool Verify() const;
  bool Compare(const TCSIDirectories& AOther) const;
  void Clear();
};

class TMyIniFile {
 public:
  // Creates the configuration folder (all levels) and opens the file there.
  TMyIniFile();
  ~TMyIniFile();

  TIniDataSection GetDataSection() const;
  // False when the file could not be written.
  bool SetDataSection(const TIniDataSection& ASection);
  TIniDataSection GetDebugSection() const;
  void SetDebugSection(const TIniDataSection& ASection);

  static std::string GetDatabasePath();
  // False when the file could not be written (the path is then not kept).
  static bool SetDatabasePath(const std::string& APath);
  // The folder of the database file followed by "ORVbackup".
  static std::string GetBackupDirectory();
  // "Debug"/"Path" ending in exactly one separator.
  static std::string GetDebugDirectory();
  static std::string GetDebugPath(const std::string& AFileName, bool CreateDir);
  static void SetDebugDirectory(const std::string& ADir);
  // When "Root" is empty the defaults are written and answered.
  static TCSIDirectories GetCSIDirectories();
  static void SetCSIDirectories(const TCSIDirectories& ADirs);
  static std::string GetSamplesPath();

  // The default of "Debug"/"Path": a folder under the user's home.
  static std::string DefaultDebugDirectory();
  // The default CSI root: a folder under the user's home.
  static std::string DefaultCSIRoot();

 private:
  std::unique_ptr<TIniFile> FIni;
};

}  // namespace orv
