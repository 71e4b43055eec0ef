// The stored "volatility of 500 random picks": computed from the quotes in
// memory over the whole stored history and written to the Volatility table.
// The collection's finalising stage and the data tab's "Refresh" both run it.
#pragma once

#include <functional>
#include <string>

#include "core/ProgressThread.h"
#include "store/PointSeries.h"

namespace orv {

class TPMDatabase;
class TQuotesManager;
class TSnP500;

// Computes the volatility series of random picks between two weeks from the
// loaded quotes manager; false when it cannot.
using TVolatilityCalculator = std::function<bool(TQuotesManager& AQuotes, int AFirstWeek,
                                                 int ALastWeek, TPointSeries& ASeries)>;

// 500 random picks a week, smoothed over the database's VolatilitySmoothing
// weeks, x as year with fraction (as the table stores and the chart reads it).
TVolatilityCalculator RandomPicksVolatility(TPMDatabase& ADatabase, const TSnP500& AIndex);

// Loads AQuotes (afresh with AReload, else only when not loaded), computes the
// series with ACalculator from the first to the last week of the stored quote
// history and stores it. False, storing nothing, without current quotes,
// history or series (VolatilitySave also refuses a series of 9 points or fewer).
bool UpdateStoredVolatility(TPMDatabase& ADatabase, TQuotesManager& AQuotes, bool AReload,
                            const TVolatilityCalculator& ACalculator,
                            const std::function<void(const std::string&)>& AMessage,
                            const std::function<void()>& AProgress = {});

// UpdateStoredVolatility on a worker thread, without reload, with the load's
// messages and progress; Stored() answers on the end event. The caller keeps
// every other reader away from the quotes until then.
class TVolatilityThread : public TProgressThread {
 public:
  TVolatilityThread(TPMDatabase& ADatabase, TQuotesManager& AQuotes,
                    TVolatilityCalculator ACalculator, TNotifyEvent AOnTerminate,
                    std::shared_ptr<IUiLabel> AMessage, std::shared_ptr<IUiProgressBar> AProgress);
  bool Stored() const { return FStored; }

 protected:
  void Execute() override;

 private:
  TPMDatabase& FDatabase;
  TQuotesManager& FQuotes;
  TVolatilityCalculator FCalculator;
  bool FStored = false;
};

}  // namespace orv
