// The data-collection state and results as the YahooUpdate, UpdateErrors,
// UpdateStatistics, DBdates and SymbolsPerWeek tables keep them.
#pragma once

#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/RecordList.h"
#include "core/RecordSortList.h"
#include "core/TradeDate.h"
#include "store/Symbol.h"

namespace orv {

// The data-collection stage (YahooUpdate.State); not usDone at startup means
// an interrupted collection.
enum TYahooUpdateState : int {
  usDone = 0,
  usSectors = 1,
  usSymbols = 2,
  usSP500 = 3,
  usHistorical = 4,
  usFinalize = 5,
  usClose = 6,
};

// The optional catalogue refreshes; stored as the bit set 1 << ordinal.
enum TYahooUpdates : int { yuNone = 0, yuSymbols = 1, yuSP500 = 2 };

// The dates and size of YahooUpdate's row.
struct TFYahooUpdate {
  TDateTime LastUpdate_Symbols = 0;
  TDateTime LastUpdate_Historical = 0;
  TDateTime LastUpdate_SP500Constituents = 0;
  std::int64_t InitDBsize = 0;
};

// One failed request or parse. Event is the request kind's ordinal:
// 0 history, 1 div, 2 split.
struct TFUpdateError {
  TSymbol Symbol;
  int ErrorCode = 0;
  int StatusCode = 0;
  std::string Reason;
  int Event = 0;
};

int SortCompareUpdateErrorList(const TFUpdateError& A, const TFUpdateError& B);

// Ordered by symbol.
class TUpdateErrorList : public TRecordSortList<TFUpdateError> {
 public:
  TUpdateErrorList() : TRecordSortList<TFUpdateError>(SortCompareUpdateErrorList) {}
};

// The Event column's text: "history", "div", "split"; empty for others.
const char* UpdateErrorEventName(int AEvent);

struct TFUpdateStatistics {
  int CSVinvoked = 0;
  int CSVfailed = 0;
  int ProcesstimeSec = 0;
  double ReceivedMB = 0;
  // The day the collection took its data as of (later days left out); empty
  // for a collection up to the newest data.
  TTradeDate AsOf;

  void Clear() { *this = TFUpdateStatistics(); }
};

// Edition stamps of the last sector/industry and company catalogues taken over.
struct TFDBdates {
  int sectors = 0;
  int companies = 0;
};

struct TFSymbolsPerWeek {
  int idWeek = 0;
  int NrOfSymbols = 0;
};

using TSymbolsPerWeekList = TRecordList<TFSymbolsPerWeek>;

}  // namespace orv
