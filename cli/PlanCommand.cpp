// plan DB list | export NAME | import FILE: game plans as plan files.
#include <iostream>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "core/DateTime.h"
#include "engine/GameplanStore.h"
#include "engine/PlanJson.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

constexpr const char* kPlanUsage = "plan DB list | plan DB export NAME | plan DB import FILE";

std::string DateText(TDateTime ADatum) {
  int y = 0, m = 0, d = 0;
  // A date that cannot be decoded leaves the field empty instead of failing the whole listing.
  if (!TryDecodeDate(ADatum, y, m, d)) return {};
  char buf[16];
  // A plan dated 10 Nov 2017 is written as 20171110.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

TTradeDate HistoryEnd(TPMDatabase& ADb) {
  TTradeDate start, end;
  // Only the end of the general watch list's quote history is kept. Export passes it to the plan
  // defaults, and Import passes it to parsing and to Verify.
  ADb.QuotesHistoryPeriod(start, end, GeneralWatchlistID, false);
  return end;
}

int List(TPMDatabase& ADb, std::ostream& AOut) {
  // Ordering by key gives the same row order on every listing.
  auto t = ADb.GetUniTable("SELECT idGameplan,Name,Date FROM Gameplans ORDER BY idGameplan;");
  AOut << "id,name,date\n";
  for (; !t->Eof(); t->Next())
    AOut << t->FieldAsInteger(0) << "," << CsvField(t->FieldAsString(1)) << ","
         << DateText(t->FieldAsDouble(2)) << "\n";
  return 0;
}

int Export(TPMDatabase& ADb, const std::string& AName, std::ostream& AOut) {
  const int id = ADb.GameplanID(AName);
  if (id <= 0) throw std::runtime_error("no game plan named '" + AName + "'");
  TFGameplans plan = TFGameplans::Defaults(HistoryEnd(ADb));
  std::string warning;
  GameplanLoad(ADb, plan, id, warning);
  // A load problem arrives as a warning text rather than an exception. It goes to standard error
  // on one line so the JSON on AOut stays unmixed.
  if (!warning.empty()) std::cerr << OneLine(warning) << "\n";
  // The file carries the watch list by name, not by database key; Import turns the name back into
  // a key through ResolveWatchlist.
  plan.WatchlistName = ADb.WatchlistName(plan.Watchlist.id);
  AOut << PlanToJson(plan);
  return 0;
}

// The plan's watch-list key from its name. The general watch list needs no
// name; a named list must exist.
void ResolveWatchlist(TPMDatabase& ADb, TFGameplans& APlan) {
  const std::string& name = APlan.WatchlistName;
  // An empty name gives key 0 without any lookup.
  const int id = name.empty() ? 0 : ADb.WatchlistID(name);
  if (APlan.Watchlist.GWLSelected) {
    // "unknown" is what a plan without a watch list is called.
    if (id == 0 && !name.empty() && name != "unknown")
      throw std::runtime_error("WatchlistName: watch list '" + name + "' does not exist");
  } else if (id == GeneralWatchlistID) {
    // A plan that names the general list without GWLSelected is refused rather than stored under
    // that key.
    throw std::runtime_error(
        "WatchlistName: the general watch list is chosen with Watchlist.GWLSelected");
  } else if (id <= 0) {
    // This also covers an empty name, which gives id 0 above.
    throw std::runtime_error("WatchlistName: watch list '" + name + "' does not exist");
  }
  APlan.Watchlist.id = id;
}

int Import(TPMDatabase& ADb, const std::string& AFile, std::ostream& AOut) {
  const std::string text = ReadTextFile(AFile);
  const TTradeDate end = HistoryEnd(ADb);
  TPlanFile file;
  try {
    // Parse errors are raised again with the file name in front, as "'plan.json': ...".
    file = PlanFromJson(text, end);
  } catch (const EPlanFile& e) {
    throw std::runtime_error("'" + AFile + "': " + e.what());
  }
  TFGameplans& plan = file.Plan;
  if (!file.Named || plan.Name.empty())
    throw std::runtime_error("'" + AFile + "': Name: a game plan file needs a name");
  // Only names the window could have stored.
  if (const std::string refused = GameplanNameError(plan.Name); !refused.empty())
    throw std::runtime_error("'" + AFile + "': " + refused);
  // The watch list is resolved before Verify because Verify is given that list's size.
  ResolveWatchlist(ADb, plan);
  // Broker is read from the file but not saved, so the user is told.
  if (file.Broker) std::cerr << "Broker: not stored with the game plan\n";

  TErrorList errors;
  // Every error line is printed on AOut even when the plan passes. An invalid plan then stops
  // before anything is stored.
  const bool valid = plan.Verify(errors, end, ADb.WatchlistSize(plan.Watchlist));
  for (const std::string& line : errors) AOut << line << "\n";
  if (!valid)
    throw std::runtime_error("game plan '" + plan.Name + "' is not valid (" +
                             std::to_string(errors.size()) + " lines above); nothing stored");
  // The name is looked up before the save so the report can tell a replaced plan from a new one.
  const bool existed = ADb.GameplanID(plan.Name) > 0;
  GameplanSave(ADb, plan, true);
  AOut << "id=" << plan.idGameplan << " name=" << plan.Name
       << " stored=" << (existed ? "replaced" : "new") << "\n";
  return 0;
}

int Plan(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  if (AArgs.size() < 2) throw EUsage("wrong arguments");
  const std::string& command = AArgs[1];
  // list takes only DB and the subcommand, while export and import take one more operand, so 'plan
  // x.db export' without NAME is a usage error.
  const std::size_t expected = command == "list" ? 2 : 3;
  if ((command != "list" && command != "export" && command != "import") || AArgs.size() != expected)
    throw EUsage("wrong arguments");
  // The database is opened only after the arguments have been checked.
  auto db = OpenDatabase(AArgs[0]);
  if (command == "list") return List(*db, AOut);
  if (command == "export") return Export(*db, AArgs[2], AOut);
  return Import(*db, AArgs[2], AOut);
}

}  // namespace

TCommand PlanCommand() {
  return {"plan", kPlanUsage,
          "game plans: list them (CSV), write one as JSON, or validate and store a JSON plan file",
          Plan};
}

}  // namespace orv::cli
