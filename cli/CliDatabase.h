// Opening a database for a command and writing CSV fields.
#pragma once

#include <memory>
#include <string>

#include "core/Csv.h"  // CsvField, for the commands writing CSV

namespace orv {
class TPMDatabase;
}

namespace orv::cli {

// The database object on an existing, usable database file; raises with a
// one-line reason otherwise (a missing file is never created).
std::unique_ptr<TPMDatabase> OpenDatabase(const std::string& APath);

// The whole content of a text file; raises when it cannot be read.
std::string ReadTextFile(const std::string& APath);

}  // namespace orv::cli
