// Output files never land on a database: every file the program writes
// (command-line output options, export dialogs, chart, debug and ratio files)
// is checked here before it is opened for writing. A database connection
// registers its file while it is open, so writers need not know which
// database is in use.
#pragma once

#include <string>

namespace orv {

// The open database files. Counted: two connections to one file register it
// twice and it stays registered until both have gone.
void RegisterOpenDatabase(const std::string& APath);
void UnregisterOpenDatabase(const std::string& APath);

// The folder "ORVbackup" beside the database file at ADatabasePath.
std::string BackupFolderOf(const std::string& ADatabasePath);

// Whether writing the file ATarget would write over the database at
// ADatabase: the file itself under any name, link or hard link, its
// "-journal", "-wal" or "-shm" file, or a file anywhere inside its backup
// folder. Existing files are compared with std::filesystem::equivalent,
// others by their resolved paths.
bool WritesOverDatabase(const std::string& ATarget, const std::string& ADatabase);

// "Refusing to write over the database: " + ATarget when writing ATarget
// would write over ADatabase (when given) or over any open database; empty
// when the file may be written.
std::string OutputFileRefusal(const std::string& ATarget, const std::string& ADatabase = {});

// The same for a folder whose plain files an export deletes first: refused
// when it holds a database or one of its journal files, or lies inside a
// backup folder.
std::string OutputFolderRefusal(const std::string& AFolder, const std::string& ADatabase = {});

// Raises std::runtime_error with OutputFileRefusal's text when it is not empty.
void CheckOutputFile(const std::string& ATarget, const std::string& ADatabase = {});

}  // namespace orv
