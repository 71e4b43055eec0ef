// orvandel-cli tutorials DB load|remove [--samples DIR] [--csi-root DIR] [--fit]:
// the six example plans with their watch lists and the example brokers.
#include <iostream>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "cli/PlanRun.h"
#include "engine/Tutorials.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

constexpr const char* kUsage = "tutorials DB load|remove [--samples DIR] [--csi-root DIR] [--fit]";

// The usage text is appended once, by the command dispatcher.
[[noreturn]] void Usage(const std::string& AWhy) { throw EUsage(AWhy); }

// Parses DB, the action load or remove, and the options in any order, then runs the action.
// Afterwards it counts which tutorial plans, watch lists and the two example brokers exist in the
// database.
int Tutorials(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  std::vector<std::string> names;
  std::string samples, csiRoot;
  // The "given" flags keep an option given with an empty folder apart from one not given, so
  // "--samples ''" still overrides the configuration.
  bool samplesGiven = false, csiGiven = false, fit = false;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    if (a == "--samples" || a == "--csi-root") {
      // Unlike --data in other commands, an empty folder value is accepted here.
      if (i + 1 >= AArgs.size()) Usage(a + " expects a folder");
      (a == "--samples" ? samples : csiRoot) = AArgs[++i];
      (a == "--samples" ? samplesGiven : csiGiven) = true;
    } else if (a == "--fit") {
      fit = true;
    } else if (a.size() > 1 && a[0] == '-') {
      Usage("unknown option '" + a + "'");
    } else {
      names.push_back(a);
    }
  }
  if (names.size() != 2 || names[0].empty()) Usage("expects DB and an action");
  const std::string& action = names[1];
  if (action != "load" && action != "remove") Usage("unknown action '" + action + "'");
  // Options passed with remove are refused rather than ignored.
  if (action == "remove" && (samplesGiven || csiGiven || fit)) Usage("remove takes no options");

  auto db = OpenDatabase(names[0]);
  TTutorials tutorials(*db);
  if (action == "load") {
    // Sources start from the database's configuration; only the options actually given replace
    // parts of it, and --csi-root is turned into the ETF file through EtfFileOf.
    TTutorialSources sources = TTutorialSources::FromConfiguration(*db);
    if (samplesGiven) sources.SamplesPath = samples;
    if (csiGiven) sources.EtfFile = TTutorialSources::EtfFileOf(csiRoot);
    std::cerr << "loading the tutorials ...\n";
    tutorials.Load(sources);
    // Fitting runs only after a load, on plan data read from this same database, and reports its
    // count on standard error.
    if (fit) {
      TPlanData data(*db);
      const int fitted = TTutorials::FitToData(*db, data.Quotes, data.Index);
      std::cerr << fitted << " tutorial plans fitted to the stocks of this database\n";
    }
  } else {
    std::cerr << "removing the tutorials ...\n";
    tutorials.Remove();
  }
  // The counts come from looking the names up after the action, so they include tutorials that
  // were present before it.
  int plans = 0, lists = 0, brokers = 0;
  for (int t = 0; t < TutorialCount; ++t) {
    const auto tutorial = static_cast<TTutorial>(t);
    if (db->GameplanID(TTutorials::GameplanName(tutorial)) > 0) ++plans;
    const std::string list = TTutorials::WatchlistName(tutorial);
    // A tutorial with an empty watch list name has no list and is not counted.
    if (!list.empty() && db->WatchlistID(list) > 0) ++lists;
  }
  // The example brokers are looked up by the numbers 1 and 2.
  for (int n = 1; n <= 2; ++n) {
    TFBroker b;
    if (db->BrokerLoad(b, TTutorials::BrokerName(n))) ++brokers;
  }
  AOut << "action=" << action << " plans=" << plans << " watchlists=" << lists
       << " brokers=" << brokers << "\n";
  return 0;
}

}  // namespace

TCommand TutorialsCommand() {
  return {"tutorials", kUsage,
          "loads or removes the six tutorial game plans, their watch lists and the two example\n"
          "      brokers: plans, watchlists, brokers present afterwards; --fit moves an optimal\n"
          "      weighting setup period to the first weeks with full portfolios on this\n"
          "      database, or switches the weighting off when there are none",
          Tutorials};
}

}  // namespace orv::cli
