// The trend of every stock of a watch list at every holding period from a
// start week, as a tab-separated text file, and the worker that writes it.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/ActiveThread.h"
#include "engine/MemoryLookup.h"

namespace orv {

class TQuotesManager;

struct TTrendExportParams {
  int StartWeek = 1206;  // the week of Monday 28 January 1985
  int HoldingPeriod = 13;
  int TrendWeeks = 13;
};

// The weeks of the header: StartWeek, + HoldingPeriod, ... not after ALastWeek.
std::vector<int> TrendExportWeeks(const TTrendExportParams& AParams, int ALastWeek);

// Writes the header "Symbol" + weeks and one line per stock of AList in list
// order: the symbol and its trend per week ("%.15g"), an empty field where
// there is none (a stock not in the loaded quotes has none). AProgress (may
// be empty) gets the number of stocks done after each line.
void WriteTrendExport(std::ostream& AOut, const TQuotesManager& AQuotes,
                      const TMemoryLookupList& AList, const TTrendExportParams& AParams,
                      int ALastWeek, const std::function<void(int)>& AProgress = {});

// Writes the file on its own thread; the progress goes to the user-interface
// thread. After the end, Error() holds the failure text (with the path), or
// is empty on success.
class TExportThread : public TActiveThread {
 public:
  TExportThread(TNotifyEvent AOnTerminate, std::function<void(int)> AProgress, std::string APath,
                const TQuotesManager& AQuotes, const TMemoryLookupList& AWatchlist,
                TTrendExportParams AParams, int ALastWeek);

  const std::string& Path() const { return FPath; }
  const std::string& Error() const { return FError; }

 protected:
  void Execute() override;

 private:
  std::function<void(int)> FProgress;
  std::string FPath;
  const TQuotesManager& FQuotes;
  const TMemoryLookupList& FWatchlist;
  TTrendExportParams FParams;
  int FLastWeek;
  std::string FError;
};

}  // namespace orv
