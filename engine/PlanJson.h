// Plan files: a game plan (and optionally the broker a command-line run uses)
// as JSON, so that a plan can be written, reviewed and diffed without the
// window. Keys are the record's field names, nested as the records are
// (`Rules.ADTL.Min`); enumerations are written by their names and dates as
// "yyyymmdd". The watch list is named by `WatchlistName`; its database key and
// the derived rule margins are not part of the file.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/Gameplan.h"
#include "store/Broker.h"

namespace orv {

// A plan file that cannot be read; the text names the key at fault.
struct EPlanFile : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TPlanFile {
  TFGameplans Plan;
  std::optional<TFBroker> Broker;
  bool Named = false;  // the file has a "Name" key
};

// Every key of the plan, in record order, indented by two; with ABroker also
// a "Broker" object. Ends with a line break.
std::string PlanToJson(const TFGameplans& APlan, const TFBroker* ABroker = nullptr);

// Missing keys take the defaults of a new plan (the back test ends at
// AHistoryEnd); an unknown or repeated key, a wrong type or an out-of-range
// value raises EPlanFile. Watchlist.id stays 0: the caller resolves WatchlistName.
TPlanFile PlanFromJson(const std::string& AText, TTradeDate AHistoryEnd);

// The identifiers of the enumerations as plan files spell them.
const char* TradeName(TTrade A);
const char* CurveName(TCurve A);

}  // namespace orv
