// orvandel-cli: drives the library without a window.
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "core/Version.h"
#include "store/KovoTables.h"
#include "store/SQLite3Database.h"

namespace {

void PrintHelp(std::ostream& out) {
  out << "orvandel-cli " ORVANDEL_VERSION
         " - Orvandel without a window\n\n"
         "Usage: orvandel-cli COMMAND [ARGUMENTS]\n\n"
         "Commands:\n";
  for (const auto& c : orv::cli::Commands())
    out << "  " << c.Usage << "\n      " << c.Summary << "\n";
  out << "  --help\n      this text\n"
         "  --version\n      the version and the source revision\n\n"
         "Exit code 0 on success; otherwise a one-line error on standard error.\n";
}

// A lock conflict or a file that is no database, said without the engine's
// statement text; other failures as they are.
std::string FailureText(const std::exception& AError) {
  // Only a database error raised after a database was opened gets the special texts, since they
  // name that file.
  const auto* db = dynamic_cast<const orv::EDatabaseError*>(&AError);
  const std::string& path = orv::cli::OpenedDatabasePath();
  if (db && !path.empty()) {
    // SQLite extended result codes keep the primary code in the low byte, so for example
    // SQLITE_BUSY_SNAPSHOT (517) masks to SQLITE_BUSY (5).
    switch (db->Code() & 0xFF) {
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return orv::DatabaseInUseText(path);
      case SQLITE_NOTADB:
        return orv::NotOurDatabaseText(path);
      default:
        break;
    }
  }
  return orv::cli::OneLine(AError.what());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(std::cout);
    // With no arguments the help goes out with exit code 2, the code for a usage error; asking for
    // help explicitly exits 0.
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    std::cout << orv::VersionLine("orvandel-cli") << "\n";
    return 0;
  }
  // Commands are searched in order, and the first one whose name matches runs.
  for (const auto& c : orv::cli::Commands()) {
    if (c.Name != args[0]) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help is asked for, not a file name: nothing runs.
    for (const auto& a : rest) {
      // A --help or -h anywhere among the arguments, even where an option value was meant, prints
      // that command's help and exits 0.
      if (a == "--help" || a == "-h") {
        std::cout << "Usage: orvandel-cli " << c.Usage << "\n      " << c.Summary << "\n";
        return 0;
      }
    }
    try {
      return c.Run(rest, std::cout);
    } catch (const orv::cli::EUsage& e) {
      std::cerr << "orvandel-cli: " << c.Name << ": " << orv::cli::OneLine(e.what())
                << " (usage: " << orv::cli::OneLine(c.Usage) << ")\n";
      return 2;
    } catch (const std::exception& e) {
      std::cerr << "orvandel-cli: " << c.Name << ": " << FailureText(e) << "\n";
      return 1;
    }
  }
  // An unknown command also exits with 2.
  std::cerr << "orvandel-cli: unknown command '" << args[0] << "' (see --help)\n";
  return 2;
}
