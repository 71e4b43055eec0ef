// TYahooUpdate: a whole data collection in stages (sectors and industries,
// company catalogue, index constituents, index series and historical prices,
// finalising), driven from the user-interface thread. The stage reached is
// stored in the YahooUpdate row before each stage starts, so an interrupted
// collection resumes there, with the options stored at its start.
//
// The update dialog and the command line both drive it; they see it through
// IYahooUpdateView. Stages 1-3 and the finalising work run on worker threads,
// the index rebuild on the user-interface thread, the prices on the update
// pipeline's own threads.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/Provider.h"
#include "core/TradeDate.h"
#include "core/UiControls.h"
#include "engine/VolatilityUpdate.h"
#include "store/PointSeries.h"
#include "store/UpdateRecords.h"

namespace orv {

class TActiveThread;
class TPMDatabase;
class TQuotesManager;
class TQuoteUpdate;
class TSnP500;

// What a collection shows. Every call arrives on the user-interface thread.
class IYahooUpdateView {
 public:
  virtual ~IYahooUpdateView() = default;
  virtual void SetCaption(const std::string& /*ACaption*/) {}
  // The "Sector and industry information" line becomes visible.
  virtual void ShowSectors() {}
  // The line of a stage: its text and whether it is ticked. AStage is the
  // stage the line belongs to (usSP500 also carries the DJIA label through
  // ShowDJIA).
  virtual void ShowStage(TYahooUpdateState /*AStage*/, const std::string& /*AText*/,
                         bool /*ATicked*/) {}
  virtual void ShowDJIA(const std::string& /*AText*/) {}
  virtual void SetBusy(bool /*ABusy*/) {}
  virtual void SetMessage(const std::string& /*AText*/) {}
  // The stored stage changed.
  virtual void StateChanged(TYahooUpdateState /*AState*/) {}
  // Lets the window repaint before the index rebuild blocks it.
  virtual void Repaint() {}
  // The collection ended: 0 on success, else a code for Reason.
  virtual void Ended(int /*AResult*/) {}
  // The progress bars of the price and the finalising stage (may be null).
  virtual std::shared_ptr<IUiProgressBar> HistoricalBar() { return nullptr; }
  virtual std::shared_ptr<IUiProgressBar> FinalizeBar() { return nullptr; }
  // The message line as a label for the workers' texts.
  virtual std::shared_ptr<IUiLabel> MessageLabel();
};

// Brings an older database to the current tables before a collection writes
// into it; false with AError when that failed.
using TUpgradeCheck = std::function<bool(TPMDatabase& ADatabase, std::string& AError)>;

class TYahooUpdate {
 public:
  // Results besides 0 and the Reason codes 1 and 2.
  enum : int {
    ueNone = 0,
    ueNoInternet = 1,
    ueSP500Dates = 2,
    ueIndexSeries = 3,  // the index series could not be rebuilt
    ueUpgrade = 4,      // the database could not be brought up to date
    ueStopped = 5,      // stopped on request (StopAt); resumable
    ueStage = 6,        // a stage raised an error
  };

  TYahooUpdate(TPMDatabase& ADatabase, TQuotesManager* AQuotes, TSnP500& ASnP500,
               IYahooUpdateView& AView);
  ~TYahooUpdate();
  TYahooUpdate(const TYahooUpdate&) = delete;
  TYahooUpdate& operator=(const TYahooUpdate&) = delete;

  // The text for a result code.
  static std::string Reason(int AError);
  // "Yahoo", "Commodity Systems Inc." (empty for no provider).
  static std::string ProviderLongName(TProvider AProvider);
  // Below this many catalogue rows, against more company histories, the
  // catalogue counts as damaged and the prices are not collected.
  static constexpr int MinCatalogue = 1001;

  // Starts (or resumes) the collection and returns; Ended follows.
  void Execute(bool AIncludeSymbols, bool AIncludeSP500, bool AForceUpdate);

  // The CSI data folder; the configured one unless set.
  void SetCSIDirectory(const std::string& ADirectory) { FCSIDirectory = ADirectory; }
  // Reading threads or connections of the price stage; 0 keeps the default.
  void SetThreadCount(int ACount) { FThreadCount = ACount; }
  // Ends with ueStopped, leaving AState stored, once the run reaches it.
  void StopAt(TYahooUpdateState AState) { FStopAt = AState; }
  // A new collection takes its data as of this day (later index days, prices
  // and events left out); empty, the default, lifts an earlier as-of day. A
  // resumed collection keeps the day it started with.
  void SetAsOf(TTradeDate AAsOf) { FAsOf = AAsOf; }
  TTradeDate AsOf() const { return FAsOf; }
  void SetVolatilityCalculator(TVolatilityCalculator ACalculator) {
    FVolatility = std::move(ACalculator);
  }
  void SetUpgradeCheck(TUpgradeCheck ACheck) { FUpgradeCheck = std::move(ACheck); }
  // Stops a running price stage (its backup keeps the previous data); the
  // stored stage stays, Ended follows with ueStopped.
  void Abort();

  bool FirstUse() const { return FFirstUse; }
  bool Running() const { return FRunning; }
  // A stage's work is under way: closing now is refused.
  bool StageActive() const { return FStageActive; }
  TYahooUpdateState State() const { return FState; }
  // The stage the run started or resumed at.
  TYahooUpdateState StartState() const { return FStartState; }
  bool Resumed() const { return FResumed; }
  int Result() const { return FResult; }
  // A fuller account of a failure than Reason gives.
  const std::string& ErrorText() const { return FErrorText; }
  bool IncludeSymbols() const { return FIncludeSymbols; }
  bool IncludeSP500() const { return FIncludeSP500; }

 private:
  void SetState(TYahooUpdateState AState);
  // False (and the run ended) when a stop was requested at AState.
  bool Continue(TYahooUpdateState AState);
  void RunStage(TYahooUpdateState AState);
  void TickDone();
  void StageSectors();
  void StageSymbols();
  void StageConstituents();
  void StageHistorical();
  void OnQuoteUpdateDone();
  void StageFinalize();
  void OnFinalizeDone(TActiveThread* AThread);
  void StageEnd();
  void Fail(int AResult, const std::string& AText);
  void End(int AResult);
  // Runs AWork on a worker thread, then ANext on the user-interface thread.
  void RunThread(std::function<void()> AWork, std::function<void()> ANext);
  void FinalizeWork(std::function<void(const std::string&)> AMessage,
                    std::shared_ptr<IUiProgressBar> ABar, bool AVolatility);
  std::string Counted(const std::string& AText, int ACount) const;
  bool IndexUpdate(std::string& AError);

  TPMDatabase& FDatabase;
  TQuotesManager* FQuotes;
  TSnP500& FSnP500;
  IYahooUpdateView& FView;
  std::shared_ptr<IUiLabel> FMessage;
  std::unique_ptr<TQuoteUpdate> FQuoteUpdate;
  TVolatilityCalculator FVolatility;
  TUpgradeCheck FUpgradeCheck;
  std::string FCSIDirectory;
  int FThreadCount = 0;
  TYahooUpdateState FStopAt = usDone;
  TTradeDate FAsOf;
  TYahooUpdateState FState = usDone;
  TYahooUpdateState FStartState = usDone;
  TProvider FProvider = prNone;
  bool FFirstUse = false;
  bool FResumed = false;
  bool FIncludeSymbols = false;
  bool FIncludeSP500 = false;
  bool FForceUpdate = false;
  bool FRunning = false;
  bool FStageActive = false;
  bool FAbort = false;
  int FResult = 0;
  std::string FErrorText;
  // Set while the object lives; worker end events check it.
  std::shared_ptr<bool> FAlive;
};

// The default upgrade check: the current tables are added to an older file.
bool DefaultUpgradeCheck(TPMDatabase& ADatabase, std::string& AError);

}  // namespace orv
