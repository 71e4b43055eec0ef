// watchlist DB import NAME FILE | list: watch lists from text files of one
// symbol per line.
#include <iostream>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "engine/WatchlistImport.h"
#include "store/PMDatabase.h"
#include "store/SymbolLists.h"

namespace orv::cli {

namespace {

constexpr const char* kWatchlistUsage = "watchlist DB import NAME FILE | watchlist DB list";

// Stores the symbols of AFile under AName, replacing a list of that name if there is one, and
// prints the id, the symbol count and whether it replaced a list.
int Import(TPMDatabase& ADb, const std::string& AName, const std::string& AFile,
           std::ostream& AOut) {
  // A blank name is no name: the window refuses it too.
  if (TWatchlistImport::Trimmed(AName).empty()) throw EUsage("a watch list needs a name");
  // The trimmed name is compared, so padding cannot get around the built-in list's name; the list
  // is still stored under AName as given.
  if (TWatchlistImport::Trimmed(AName) == GeneralWatchlistName)
    throw std::runtime_error("'" + AName + "' is the built-in list of every stock");
  // The content is discarded; the read serves only the error message.
  ReadTextFile(AFile);  // a clear error for a missing file or a folder
  TSymbolSortList symbols;
  std::string error;
  std::vector<std::string> dropped;
  // Symbols are loaded for the database's provider, and refused lines are collected in dropped
  // rather than failing the import.
  if (!TWatchlistImport::LoadFile(AFile, ADb.Provider(), symbols, error, &dropped))
    throw std::runtime_error(error);
  if (symbols.Count() == 0)
    throw std::runtime_error("'" + AFile +
                             "' holds no symbol (lines of 1 to 10 characters); "
                             "nothing stored");
  if (!dropped.empty()) std::cerr << TWatchlistImport::DroppedText(dropped) << "\n";
  // Looked up before saving, so the output can say whether an existing list was replaced.
  const bool existed = ADb.WatchlistID(AName) > 0;
  const int id = ADb.WatchlistSave(AName, symbols);
  AOut << "id=" << id << " name=" << AName << " symbols=" << symbols.Count()
       << " stored=" << (existed ? "replaced" : "new") << "\n";
  return 0;
}

int List(TPMDatabase& ADb, std::ostream& AOut) {
  TStringNumberList names;
  ADb.WatchlistName(names);
  AOut << "id,name,size\n";
  for (int i = 0; i < names.Count(); ++i)
    AOut << names.Numbers(i) << "," << CsvField(names.Strings(i)) << ","
         << ADb.WatchlistSize(names.Numbers(i), false) << "\n";
  return 0;
}

// Only the exact shapes "DB list" and "DB import NAME FILE" are accepted, and the database is
// opened only after the shape has been checked.
int Watchlist(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  const bool list = AArgs.size() == 2 && AArgs[1] == "list";
  const bool import = AArgs.size() == 4 && AArgs[1] == "import";
  if (!list && !import) throw EUsage("wrong arguments");
  auto db = OpenDatabase(AArgs[0]);
  if (list) return List(*db, AOut);
  return Import(*db, AArgs[2], AArgs[3], AOut);
}

}  // namespace

TCommand WatchlistCommand() {
  return {"watchlist", kWatchlistUsage,
          "watch lists: store a text file of one symbol per line under NAME, or list them (CSV)",
          Watchlist};
}

}  // namespace orv::cli
