// Where the program keeps its files. The Windows known folders map to the XDG
// folders; ORVANDEL_HOME, when set, moves all of them under one folder (tests
// and CI use it so they never touch the real home).
#pragma once

#include <string>

namespace orv {

// The platform's path separator as text.
inline constexpr char PathDelim = '/';

std::string CommonAppDataPath();  // $XDG_DATA_HOME or ~/.local/share
std::string MyLocalHomePath();    // $XDG_CONFIG_HOME or ~/.config
std::string MyDocumentsPath();    // $XDG_DOCUMENTS_DIR or ~/Documents (or ~)
std::string MyUserHomePath();     // the home folder under which user-visible defaults live
// Makes the documents folder, the default folder of the exports, when
// AFilePath lies in it and it is missing (a fresh home has none). A folder the
// user chose is never made up. False when the file's folder is missing after.
bool ForceDocumentsFolderFor(const std::string& AFilePath);
std::string MyDefaultDatabaseFolder();  // CommonAppDataPath/Pemberholt
std::string MyDefaultDatabasePath();    // .../Pemberholt/Orvandel.db3
// The demo database beside the default one, under its own name so that it
// never takes the place of the user's database.
std::string MyDemoDatabasePath();  // .../Pemberholt/Orvandel Demo.db3
std::string MyLocalAppdataPath();  // MyLocalHomePath/Pemberholt
std::string MyInifilePath();       // .../Pemberholt/Orvandel.ini
std::string MyExePath();           // the running executable file
// The program's shared data (demo, tutorial samples) beside its executable:
// <bin>/../share/orvandel, as installed and as the build tree mirrors it; ""
// when that folder is missing. Never a compiled-in path, so an installed tree
// may be moved or unpacked anywhere.
std::string ShareFolderOf(const std::string& AExePath);
std::string MyShareFolder();  // ShareFolderOf(MyExePath())
// The folder in which locks that end with the process live.
std::string MyRuntimePath();

// Everything before the last separator ("" when there is none).
std::string ExtractFileDir(const std::string& APath);
// Appends a separator unless APath already ends in one.
std::string IncludeTrailingPathDelimiter(const std::string& APath);

}  // namespace orv
