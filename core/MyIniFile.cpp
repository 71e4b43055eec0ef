/*
 * Keeps the per-user settings in an INI file under fixed section and key names. Each static
 * accessor builds a fresh TMyIniFile, which creates the configuration folder and loads the file
 * through TIniFile. The accessor makes its reads or writes and then lets the object go. The CSI
 * getter writes the defaults back when no root is stored.
 */
#include "core/MyIniFile.h"

#include <filesystem>

#include "core/IniFile.h"
#include "core/Paths.h"

namespace fs = std::filesystem;

namespace orv {

namespace {
const char* const kData = "Data";
const char* const kDebug = "Debug";
const char* const kCSI = "CSI";
const char* const kPath = "Path";

bool IsDir(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}
}  // namespace

// ---------------------------------------------------------------- CSI folders

TCSIDirectories TCSIDirectories::Create(const std::string& ARoot) {
  // Example: with PathDelim '/', the root /home/u/UA gives /home/u/UA/Archives,
  // /home/u/UA/Data/Orvandel and /home/u/UA/CSiEZ.exe.
  return TCSIDirectories{ARoot, ARoot + PathDelim + "Archives",
                         ARoot + PathDelim + "Data" + PathDelim + "Orvandel",
                         ARoot + PathDelim + "CSiEZ.exe"};
}

bool TCSIDirectories::Verify() const {
  std::error_code ec;
  // The error_code forms make a missing or unreadable path answer false instead of throwing.
  return IsDir(Root) && IsDir(Archive) && IsDir(Data) && !Update.empty() &&
         fs::is_regular_file(Update, ec);
}

bool TCSIDirectories::Compare(const TCSIDirectories& AOther) const {
  return Root == AOther.Root && Archive == AOther.Archive && Data == AOther.Data &&
         Update == AOther.Update;
}

void TCSIDirectories::Clear() { *this = TCSIDirectories{}; }

// ---------------------------------------------------------------- file

TMyIniFile::TMyIniFile() {
  std::string path = MyInifilePath();
  std::error_code ec;
  // Errors are ignored here. The TIniFile then finds no file and reads as empty, and its writes
  // fail when they try to create the temporary file.
  fs::create_directories(ExtractFileDir(path), ec);
  FIni = std::make_unique<TIniFile>(path);
}

TMyIniFile::~TMyIniFile() = default;

TIniDataSection TMyIniFile::GetDataSection() const {
  return TIniDataSection{FIni->ReadString(kData, kPath, "")};
}

bool TMyIniFile::SetDataSection(const TIniDataSection& ASection) {
  return FIni->WriteString(kData, kPath, ASection.Path);
}

TIniDataSection TMyIniFile::GetDebugSection() const {
  // The default applies only when the Debug section holds no Path key; an empty stored value is
  // answered as it is.
  return TIniDataSection{FIni->ReadString(kDebug, kPath, DefaultDebugDirectory())};
}

void TMyIniFile::SetDebugSection(const TIniDataSection& ASection) {
  FIni->WriteString(kDebug, kPath, ASection.Path);
}

std::string TMyIniFile::DefaultDebugDirectory() {
  return MyUserHomePath() + PathDelim + "Orvandel" + PathDelim + "Debug";
}

std::string TMyIniFile::DefaultCSIRoot() { return MyUserHomePath() + PathDelim + "UA"; }

// Each static call opens and reads the file anew, so a write made through another object is seen
// at once.
std::string TMyIniFile::GetDatabasePath() { return TMyIniFile().GetDataSection().Path; }

bool TMyIniFile::SetDatabasePath(const std::string& APath) {
  return TMyIniFile().SetDataSection(TIniDataSection{APath});
}

std::string TMyIniFile::GetBackupDirectory() {
  return ExtractFileDir(GetDatabasePath()) + PathDelim + "ORVbackup";
}

std::string TMyIniFile::GetDebugDirectory() {
  return IncludeTrailingPathDelimiter(TMyIniFile().GetDebugSection().Path);
}

std::string TMyIniFile::GetDebugPath(const std::string& AFileName, bool CreateDir) {
  std::string dir = GetDebugDirectory();
  if (CreateDir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
  }
  // AFileName is appended as given; GetDebugDirectory has already supplied the closing separator.
  return dir + AFileName;
}

void TMyIniFile::SetDebugDirectory(const std::string& ADir) {
  TMyIniFile().SetDebugSection(TIniDataSection{ADir});
}

TCSIDirectories TMyIniFile::GetCSIDirectories() {
  TMyIniFile f;
  std::string root = f.FIni->ReadString(kCSI, "Root", "");
  // A stored Root counts as configured; the other three keys are then taken as stored, even when
  // empty.
  if (!root.empty()) {
    return TCSIDirectories{root, f.FIni->ReadString(kCSI, "Archive", ""),
                           f.FIni->ReadString(kCSI, "Data", ""),
                           f.FIni->ReadString(kCSI, "Update", "")};
  }
  TCSIDirectories dirs = TCSIDirectories::Create(DefaultCSIRoot());
  // Writes the defaults so that later calls see them; a failed write is not reported.
  SetCSIDirectories(dirs);
  return dirs;
}

void TMyIniFile::SetCSIDirectories(const TCSIDirectories& ADirs) {
  TMyIniFile f;
  // Four separate writes, each re-reading and replacing the file. A failure of one leaves the
  // others in place and is not reported.
  f.FIni->WriteString(kCSI, "Root", ADirs.Root);
  f.FIni->WriteString(kCSI, "Archive", ADirs.Archive);
  f.FIni->WriteString(kCSI, "Data", ADirs.Data);
  f.FIni->WriteString(kCSI, "Update", ADirs.Update);
}

std::string TMyIniFile::GetSamplesPath() {
  return TMyIniFile().FIni->ReadString("Installation", "Samples", "");
}

}  // namespace orv
