// orvandel-cli update DB [--symbols] [--sp500] [--force] [--stop-after STATE]
// [--as-of YYYYMMDD]: a whole data collection in stages, as the update dialog runs it, with its
// texts on standard error. An interrupted collection resumes at its stored
// stage with the options stored at its start. Ctrl-C stops the price stage;
// the previous data then stays readable and the next call resumes.
#include <atomic>
#include <csignal>
#include <iostream>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/CollectOptions.h"
#include "cli/Commands.h"
#include "core/MainLoop.h"
#include "engine/Quotes.h"
#include "engine/YahooUpdate.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

namespace orv::cli {

using enum TDBTables;

namespace {

// Set by the signal handler and read by the loop predicate; it is atomic because a signal handler
// writes it.
std::atomic<bool> GStop{false};
// The handler only raises the flag; the abort itself happens on the loop's side.
extern "C" void OnStopSignal(int) { GStop.store(true); }

// Indexed by TYahooUpdateState, from usDone at 0 up to usClose, and used both for parsing and for
// printing stored states.
const char* const kStateNames[] = {"usDone",       "usSectors",  "usSymbols", "usSP500",
                                   "usHistorical", "usFinalize", "usClose"};

// Accepts a name or its number, so "usSP500" and "3" give the same state. Because the search
// starts at 1, "usDone" and "0" are refused.
TYahooUpdateState ParseState(const std::string& AText) {
  for (int i = 1; i <= usClose; ++i)
    if (AText == kStateNames[i] || AText == std::to_string(i))
      return static_cast<TYahooUpdateState>(i);
  throw EUsage(
      "--stop-after takes usSectors, usSymbols, usSP500, usHistorical, usFinalize or "
      "usClose");
}

// Each change of the dialog's texts becomes one line on standard error.
class TStderrView : public IYahooUpdateView {
 public:
  void SetCaption(const std::string& ACaption) override { std::cerr << ACaption << "\n"; }
  // A finished stage prints as "[x] " plus its text, an open one as "[ ] ".
  void ShowStage(TYahooUpdateState, const std::string& AText, bool ATicked) override {
    Line(std::string(ATicked ? "[x] " : "[ ] ") + AText);
  }
  void ShowDJIA(const std::string& AText) override { Line("    " + AText); }
  void SetMessage(const std::string& AText) override {
    if (!AText.empty()) Line(AText);
  }
  // Only the end flag drives the loop; the command takes the result from update.Result(), not from
  // FResult.
  void Ended(int AResult) override {
    FEnded = true;
    FResult = AResult;
  }
  bool EndedRun() const { return FEnded; }

 private:
  // Drops a line equal to the one before it, so a text repeated by the update prints once; only
  // consecutive repeats are removed.
  void Line(const std::string& AText) {
    if (AText == FLast) return;
    FLast = AText;
    std::cerr << AText << "\n";
  }
  std::string FLast;
  bool FEnded = false;
  int FResult = 0;
};

// Parses DB and the options, makes sure a usable provider is stored, then runs the staged
// collection in the main loop with Ctrl-C and SIGTERM turned into an abort. It prints the stored
// state and table sizes, or throws.
int Update(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  bool symbols = false, sp500 = false, force = false;
  // usDone as the stop stage means the collection runs through every stage.
  TYahooUpdateState stopAt = usDone;
  TTradeDate asOf;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    if (a == "--symbols")
      symbols = true;
    else if (a == "--sp500")
      sp500 = true;
    else if (a == "--force")
      force = true;
    else if (a == "--stop-after") {
      if (i + 1 >= AArgs.size()) throw EUsage("--stop-after needs a STATE");
      stopAt = ParseState(AArgs[++i]);
    } else if (a == "--as-of") {
      if (i + 1 >= AArgs.size()) throw EUsage("--as-of needs a day YYYYMMDD");
      asOf = ParseAsOf(AArgs[++i]);
    } else if (a.size() > 1 && a[0] == '-')
      throw EUsage("unknown option '" + a + "'");
    else
      names.push_back(a);
  }
  if (names.size() != 1 || names[0].empty()) throw EUsage("expects one argument: DB");
  auto db = OpenDatabase(names[0]);
  // The provider is saved before the check below, which then sees CSI.
  if (db->Provider() == prNone) {
    // As the provider choice does: a database without one is collected from CSI.
    db->ProviderSave(prCSI);
    db->AfterRestore();
  }
  if (db->Provider() != prCSI && db->Provider() != prYahoo && db->Provider() != prFiles)
    throw std::runtime_error("the database has no usable provider");
  // A files provider cannot run without the price folder stored in the database.
  if (db->Provider() == prFiles && db->PriceFolder().empty())
    throw std::runtime_error(
        "the database has no price files folder; collect it once with --provider files --data DIR");

  TMainLoop loop;
  TQuotesManager quotes(db.get());
  TStderrView view;
  TYahooUpdate update(*db, &quotes, TSnP500::Global(), view);
  update.StopAt(stopAt);
  update.SetAsOf(asOf);
  // The flag is cleared and the previous handlers are kept before installing, so that they can be
  // restored after the loop.
  GStop.store(false);
  auto oldInt = std::signal(SIGINT, OnStopSignal);
  auto oldTerm = std::signal(SIGTERM, OnStopSignal);
  // When the collection resumes, the options stored at its start apply instead of these; the
  // message reads them back from the update.
  update.Execute(symbols, sp500, force);
  if (update.Resumed())
    std::cerr << "Resuming the collection at " << kStateNames[update.StartState()] << " (symbols "
              << (update.IncludeSymbols() ? "on" : "off") << ", constituents "
              << (update.IncludeSP500() ? "on" : "off")
              << (update.AsOf().IsValid() ? ", as of " + update.AsOf().AsYahooDateString() : "")
              << ")\n";
  bool stopping = false;
  // The first raised flag calls Abort exactly once, and the loop keeps running until the view
  // reports the end, so the stop completes before the handlers are restored.
  loop.RunUntil([&] {
    if (GStop.load() && !stopping) {
      stopping = true;
      std::cerr << "Stopping ...\n";
      update.Abort();
    }
    return view.EndedRun();
  });
  std::signal(SIGINT, oldInt);
  std::signal(SIGTERM, oldTerm);

  const int result = update.Result();
  // ueNone and ueStopped are not failures. Newlines in the reason become spaces so that the error
  // stays on one line.
  if (result != TYahooUpdate::ueNone && result != TYahooUpdate::ueStopped) {
    std::string reason = TYahooUpdate::Reason(result);
    for (char& c : reason)
      if (c == '\n') c = ' ';
    throw std::runtime_error(
        reason + (update.ErrorText().empty() ? "" : ": " + OneLine(update.ErrorText())));
  }
  // An interruption by signal is a failure even when the result is ueStopped, and the message
  // names the state stored for resuming.
  if (stopping)
    throw std::runtime_error("interrupted; the collection resumes at " +
                             std::string(kStateNames[db->Updates_State()]) + " on the next update");
  // A stop that was not caused by a signal, such as one from --stop-after, prints its text as
  // information and still succeeds.
  if (result == TYahooUpdate::ueStopped) std::cerr << OneLine(update.ErrorText()) << "\n";
  AOut << "state=" << kStateNames[db->Updates_State()]
       << " companies=" << db->TableSize(dtCompanies)
       << " sp500=" << db->TableSize(dtSP500_Constituents)
       << " djia=" << db->TableSize(dtDJIA_Constituents)
       << " histories=" << db->TableSize(dtCompanyHistory)
       << " volatility=" << db->TableSize(dtVolatility) << "\n";
  return 0;
}

}  // namespace

TCommand UpdateCommand() {
  return {"update",
          "update DB [--symbols] [--sp500] [--force] [--stop-after STATE] [--as-of YYYYMMDD]",
          "a whole data collection in stages (sectors, companies, constituents, index, prices,\n"
          "      finalising); an interrupted one resumes at its stored stage: state, companies,\n"
          "      sp500, djia, histories, volatility; --as-of collects as if on that day",
          Update};
}

}  // namespace orv::cli
