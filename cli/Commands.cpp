/*
 * Holds the command table of the command-line program, the create and verify commands, and OneLine
 * for one-line messages. Commands() builds the table once, on its first call, from entries written
 * inline, from factory functions in other files, and then from BackupCommands(). The reference it
 * returns stays valid for the rest of the process. Create and Verify report failures by raising,
 * EUsage for wrong arguments and std::runtime_error for everything else.
 */
#include "cli/Commands.h"

#include <filesystem>

#include "store/KovoTables.h"
#include "store/SQLite3Database.h"

namespace orv::cli {

// Commands defined in other files: bare run functions are wrapped into table entries below, while
// the factories return whole TCommand entries.
int LoadCommand(const std::vector<std::string>& AArgs, std::ostream& AOut);
TCommand PlanCommand();
TCommand WatchlistCommand();
TCommand VevtestCommand();
TCommand PortfoliosCommand();
TCommand BacktestCommand();
TCommand SweepCommand();
int LoadCommand(const std::vector<std::string>& AArgs, std::ostream& AOut);
int CollectCommand(const std::vector<std::string>& AArgs, std::ostream& AOut);
int QuotesCommand(const std::vector<std::string>& AArgs, std::ostream& AOut);
int SymbolCommand(const std::vector<std::string>& AArgs, std::ostream& AOut);
TCommand CatalogueCommand();
TCommand ConstituentsCommand();
TCommand TutorialsCommand();
TCommand UpgradeCommand();
TCommand UpdateCommand();
TCommand BrokerCommand();
TCommand TrendExportCommand();
TCommand DemoCommand();

namespace {

// Only an exact count passes; the reference points into AArgs, which must outlive its use.
const std::string& OneArgument(const std::vector<std::string>& AArgs, const char* AWhat) {
  if (AArgs.size() != 1) throw EUsage(std::string("expects one argument: ") + AWhat);
  return AArgs[0];
}

// Raises std::runtime_error, kept apart from EUsage, which is for wrong arguments.
void Fail(const std::string& AText) { throw std::runtime_error(AText); }

// --replace may come anywhere; a lone "-" counts as a name, not an option.
int Create(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  bool replace = false;
  std::vector<std::string> names;
  for (const auto& a : AArgs) {
    if (a == "--replace")
      replace = true;
    else if (a.size() > 1 && a[0] == '-')
      throw EUsage("unknown option '" + a + "'");
    else
      names.push_back(a);
  }
  const std::string& path = OneArgument(names, "DB");
  if (path.empty()) throw EUsage("DB must not be empty");
  std::error_code ec;
  // The folder checks run before the existence test, so a path ending in '/' is refused even when
  // nothing exists there.
  if (std::filesystem::is_directory(path, ec)) Fail("'" + path + "' is a folder");
  if (path.back() == '/') Fail("'" + path + "' names a folder, not a file");
  // symlink_status does not follow links, so a dangling link counts as existing; if the status
  // cannot be read, the path counts as absent and creation goes on.
  if (!replace && std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
    Fail("'" + path + "' already exists (give --replace to replace it with a new, empty database)");
  TKovoTableError e = TKovoTables::Execute(path, false);
  // Only deInitialized counts as success; any other outcome, deNoError included, fails with its
  // reason and name.
  if (e != TKovoTableError::deInitialized)
    Fail(std::string("could not create database '") + path + "': " + KovoTableErrorReason(e) +
         " (" + KovoTableErrorName(e) + ")");
  AOut << KovoTableErrorName(e) << "\n";
  return 0;
}

int Verify(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  const std::string& path = OneArgument(AArgs, "DB");
  if (path.empty()) throw EUsage("DB must not be empty");
  std::uint16_t version = 0;
  TKovoTableError e = TKovoTableError::deNotFound;
  try {
    // EDatabaseError from Verify is reported as a file that is not this program's database.
    e = TKovoTables::Verify(path, version);
  } catch (const EDatabaseError&) {
    Fail(NotOurDatabaseText(path));
  }
  // The outcome line is printed before the check below, so it appears even when the command then
  // fails.
  AOut << "outcome=" << KovoTableErrorName(e) << " code=" << static_cast<int>(e)
       << " version=" << VersionAsString(version) << "\n";
  if (e != TKovoTableError::deNoError && e != TKovoTableError::deInitialized)
    Fail(std::string("database '") + path + "' is not usable: " + KovoTableErrorReason(e) + " (" +
         KovoTableErrorName(e) + ")");
  return 0;
}

}  // namespace

// Each CR and each LF becomes one space, so "a\r\nb" gives "a  b" with two spaces.
std::string OneLine(const std::string& AText) {
  std::string out;
  for (char c : AText) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

const std::vector<TCommand>& Commands() {
  static const std::vector<TCommand> commands{
      {"create", "create [--replace] DB",
       "creates a new, empty database at DB; an existing file is replaced only with --replace,\n"
       "      never while another program uses it",
       Create},
      {"verify", "verify DB", "checks the database at DB: outcome, code and version", Verify},
      {"load", "load DB",
       "loads the weekly quotes of DB into memory: weeks, stocks, records, bytes, seconds",
       LoadCommand},
      PlanCommand(),
      WatchlistCommand(),
      VevtestCommand(),
      PortfoliosCommand(),
      BacktestCommand(),
      SweepCommand(),
      {"collect",
       "collect DB --provider csi --data DIR [--symbols FILE] [--threads N] [--as-of YYYYMMDD]\n  "
       "collect DB --provider yahoo --symbols FILE [--threads N] [--as-of YYYYMMDD]\n  "
       "collect DB --provider files --data DIR [--symbols FILE] [--threads N] [--as-of YYYYMMDD]",
       "collects the daily histories into weekly quotes: symbols, ok, nodata, errors, quotes, "
       "seconds, volatility_points (price files also: files_read, files_unchanged, "
       "files_refused)",
       CollectCommand},
      {"quotes", "quotes DB SYMBOL", "the stored weekly quotes of SYMBOL as CSV", QuotesCommand},
      {"symbol", "symbol DB SYMBOL [--data DIR]",
       "diagnostic run of one symbol into ZSymbol_Quotes: symbol, weeks, seconds", SymbolCommand},
      CatalogueCommand(),
      ConstituentsCommand(),
      TutorialsCommand(),
      UpgradeCommand(),
      UpdateCommand(),
      BrokerCommand(),
      TrendExportCommand(),
      DemoCommand(),
  };
  // Copies the inline list and moves the backup commands in after it; both statics are built once,
  // on the first call.
  static const std::vector<TCommand> all = [] {
    std::vector<TCommand> v = commands;
    for (auto& c : BackupCommands()) v.push_back(std::move(c));
    return v;
  }();
  return all;
}

}  // namespace orv::cli
