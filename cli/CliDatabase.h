// Opening a database for a command and writing CSV fields.
#pragma once

#include <memory>
#include <string>

namespace orv {
class TPMDatabase;
}

namespace orv::cli {

// The database object on an existing, usable database file; raises with a
// one-line reason otherwise (a missing file is never created).
std::unique_ptr<TPMDatabase> OpenDatabase(const std::string& APath);

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& AText);

// The whole content of a text file; raises when it cannot be read.
std::string ReadTextFile(const std::string& APath);

}  // namespace orv::cli
