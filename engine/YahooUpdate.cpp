/*
 * Runs a data collection as a chain of stages: sectors and industries, the company list, the
 * S&P500 constituents, the index series with price histories, and finalising. Execute checks the
 * file's version, then either prepares a new database or resumes at the stage stored in the
 * database, and RunStage dispatches to the matching stage. Each stage does its work on a worker
 * thread through RunThread, TQuoteUpdate or TFinalizeDatabaseThread, and that work's end event
 * starts the next stage. SetState stores each reached stage so an interrupted collection resumes
 * there. The end events check FAlive so that one arriving after destruction does nothing, and
 * every path finishes in End, which reports the result to the view.
 */
#include "engine/YahooUpdate.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "core/ActiveThread.h"
#include "core/ProgressThread.h"
#include "core/UiBridge.h"
#include "engine/DatabaseUpgrade.h"
#include "engine/QuoteUpdate.h"
#include "engine/Quotes.h"
#include "marketdata/Catalogue.h"
#include "marketdata/Constituents.h"
#include "marketdata/SnP500.h"
#include "marketdata/SnP500Update.h"
#include "store/PMDatabase.h"

namespace orv {

using enum TDBTables;

namespace {

// Forwards text to the view's message line, so stage workers can write through the IUiLabel
// interface.
class TViewLabel : public IUiLabel {
 public:
  explicit TViewLabel(IYahooUpdateView& AView) : FView(AView) {}
  void SetText(const std::string& AText) override { FView.SetMessage(AText); }

 private:
  IYahooUpdateView& FView;
};

// A stage's work on a worker thread; its exception is handed to the end event.
class TStageThread : public TActiveThread {
 public:
  TStageThread(std::function<void()> AWork, TNotifyEvent AOnTerminate)
      : TActiveThread(std::move(AOnTerminate)), FWork(std::move(AWork)) {}

 protected:
  void Execute() override { FWork(); }

 private:
  std::function<void()> FWork;
};

// The finalising work: volatility when it is missing, then compaction.
class TFinalizeDatabaseThread : public TProgressThread {
 public:
  using TWork = std::function<void(TFinalizeDatabaseThread&)>;
  TFinalizeDatabaseThread(TWork AWork, TNotifyEvent AOnTerminate,
                          std::shared_ptr<IUiLabel> AMessage,
                          std::shared_ptr<IUiProgressBar> AProgress)
      : TProgressThread(std::move(AOnTerminate), std::move(AMessage), std::move(AProgress)),
        FWork(std::move(AWork)) {}

 protected:
  // The work receives the thread itself so it can send messages and drive the progress bar.
  void Execute() override { FWork(*this); }

 private:
  TWork FWork;
};

}  // namespace

// Each call makes a new label that refers to this view, so the view must outlive the label.
std::shared_ptr<IUiLabel> IYahooUpdateView::MessageLabel() {
  return std::make_shared<TViewLabel>(*this);
}

bool DefaultUpgradeCheck(TPMDatabase& ADatabase, std::string& AError) {
  try {
    // Only a file of the current version is collected (an older one is
    // upgraded first, a newer one never changed); tables and columns it lost
    // are repaired before a stage writes into them.
    RequireCurrentVersion(ADatabase);
    UpgradeTablesToCurrentVersion(ADatabase);
    return true;
  } catch (const std::exception& e) {
    // The message reaches Execute, which ends the run with ueUpgrade.
    AError = e.what();
    return false;
  }
}

TYahooUpdate::TYahooUpdate(TPMDatabase& ADatabase, TQuotesManager* AQuotes, TSnP500& ASnP500,
                           IYahooUpdateView& AView)
    : FDatabase(ADatabase),
      FQuotes(AQuotes),
      FSnP500(ASnP500),
      FView(AView),
      FUpgradeCheck(DefaultUpgradeCheck),
      FAlive(std::make_shared<bool>(true)) {
  // Computed once per object and later passed to the volatility update in the finalising stage.
  FVolatility = RandomPicksVolatility(FDatabase, FSnP500);
}

TYahooUpdate::~TYahooUpdate() = default;

// Text for a result code, used in the log line that Fail writes.
std::string TYahooUpdate::Reason(int AError) {
  switch (AError) {
    case ueNone:
      return "no error";
    case ueNoInternet:
      return "no internet connection";
    case ueSP500Dates:
      return "fatal error update S&P500 stock dates\nPlease try again later.";
    case ueIndexSeries:
      return "the S&P500 index series could not be updated\nPlease try again later.";
    case ueUpgrade:
      return "the database could not be brought up to date";
    case ueStopped:
      return "the collection was stopped; it resumes at the next update";
    case ueStage:
      return "a collection stage failed";
    default:
      return "unknown error " + std::to_string(AError);
  }
}

std::string TYahooUpdate::ProviderLongName(TProvider AProvider) {
  return orv::ProviderLongName(AProvider);
}

// Example: Counted("Symbols", 503) gives "Symbols [503]".
std::string TYahooUpdate::Counted(const std::string& AText, int ACount) const {
  return AText + " [" + std::to_string(ACount) + "]";
}

// The stage is written to the database as well as kept here, so a run stopped after this call
// resumes at this stage.
void TYahooUpdate::SetState(TYahooUpdateState AState) {
  FState = AState;
  FDatabase.SetUpdateState(AState);
  FView.StateChanged(AState);
}

// The result reaches the view through Ended, which can come after this returns when a stage works
// on a thread.
void TYahooUpdate::Execute(bool AIncludeSymbols, bool AIncludeSP500, bool AForceUpdate) {
  FRunning = true;
  FAbort = false;
  FResult = 0;
  FErrorText.clear();
  FForceUpdate = AForceUpdate;
  // The label is made once and kept for later runs.
  if (!FMessage) FMessage = FView.MessageLabel();
  try {
    // An interrupted collection may resume on a file of an older version: it
    // must not write into the old tables.
    std::string error;
    if (FUpgradeCheck && !FUpgradeCheck(FDatabase, error)) {
      Fail(ueUpgrade, error);
      return;
    }
    FProvider = FDatabase.Provider();
    // A database that is not yet initialised takes the preparing path below.
    FFirstUse = !FDatabase.GetInitialized();
    FView.SetCaption(std::string(FFirstUse ? "Preparing" : "Updating") + " database for provider " +
                     ProviderLongName(FProvider));
    FView.ShowSectors();
  } catch (const std::exception& e) {
    Fail(ueStage, e.what());
    return;
  }

  // The provider setup runs on a worker; its end event stores the defaults, marks both symbols and
  // S&P500 for collection and starts at the sectors.
  if (FFirstUse) {
    FView.SetBusy(true);
    RunThread(
        [this] {
          FDatabase.ProviderInit();
          FDatabase.StockExchangeSave();
        },
        [this] {
          FView.SetBusy(false);
          FDatabase.DataAsOfSave(FAsOf);
          FDatabase.Updates_Defaults();
          FDatabase.Updates_Init(true, true);
          SetState(usSectors);
          FStartState = usSectors;
          FIncludeSymbols = FIncludeSP500 = true;
          TickDone();
          RunStage(FState);
        });
    return;
  }

  try {
    FState = FDatabase.Updates_State();
    // After a finished run, a new collection starts with the options given to this call.
    if (FState == usDone) {
      FDatabase.DataAsOfSave(FAsOf);
      SetState(usSectors);
      FDatabase.Updates_Init(AIncludeSymbols, AIncludeSP500);
      FResumed = false;
    } else {
      // The options of the interrupted collection hold, not the new ones.
      FAsOf = FDatabase.DataAsOf();
      FResumed = true;
      // The stored stage is only shown; it is not written again.
      FView.StateChanged(FState);
    }
    FStartState = FState;
    // Read back from the database so that a resumed run uses the stored choices.
    FIncludeSymbols = FDatabase.Updates_ToDo(yuSymbols);
    FIncludeSP500 = FDatabase.Updates_ToDo(yuSP500);
    TickDone();
  } catch (const std::exception& e) {
    Fail(ueStage, e.what());
    return;
  }
  RunStage(FState);
}

void TYahooUpdate::TickDone() {
  // Marks as done each stage before the current one, showing its table's size where it has one.
  if (FState > usSectors) FView.ShowStage(usSectors, "Sector and industry information", true);
  if (FState > usSymbols)
    FView.ShowStage(usSymbols, Counted("Symbols", FDatabase.TableSize(dtCompanies)), true);
  if (FState > usSP500) {
    const int sp500 = FDatabase.TableSize(dtSP500_Constituents);
    // The S&P500 entry counts as complete only with more than 400 constituents.
    FView.ShowStage(usSP500, Counted("S&P500 constituents", sp500), sp500 > 400);
    FView.ShowDJIA(Counted("DJIA constituents", FDatabase.TableSize(dtDJIA_Constituents)));
  }
  if (FState > usHistorical)
    FView.ShowStage(usHistorical, Counted("Historical data", FDatabase.TableSize(dtCompanyHistory)),
                    true);
  if (FState > usFinalize) FView.ShowStage(usFinalize, "Finalizing database", true);
}

bool TYahooUpdate::Continue(TYahooUpdateState AState) {
  // FStopAt usDone means no stop; any other stage ends the run with ueStopped when the chain
  // reaches it.
  if (FStopAt != usDone && AState == FStopAt) {
    FErrorText = "stopped at stage " + std::to_string(static_cast<int>(AState));
    End(ueStopped);
    return false;
  }
  return true;
}

void TYahooUpdate::RunStage(TYahooUpdateState AState) {
  if (!Continue(AState)) return;
  // An exception from a stage's synchronous part ends the run as a stage failure.
  try {
    switch (AState) {
      case usSectors:
        StageSectors();
        break;
      case usSymbols:
        StageSymbols();
        break;
      case usSP500:
        StageConstituents();
        break;
      case usHistorical:
        StageHistorical();
        break;
      case usFinalize:
        StageFinalize();
        break;
      case usClose:
      case usDone:
      default:
        StageEnd();
        break;
    }
  } catch (const std::exception& e) {
    Fail(ueStage, e.what());
  }
}

void TYahooUpdate::RunThread(std::function<void()> AWork, std::function<void()> ANext) {
  FStageActive = true;
  // The end event holds only a weak reference, so once this object is gone it returns without
  // touching it.
  std::weak_ptr<bool> alive = FAlive;
  TActiveThread::StartNew<TStageThread>(
      std::move(AWork), [this, alive, ANext = std::move(ANext)](TActiveThread* AThread) {
        if (alive.expired()) return;
        FStageActive = false;
        // An exception in the work ends the run, and ANext is not called.
        if (AThread && AThread->FatalException()) {
          FView.SetBusy(false);
          Fail(ueStage, AThread->FatalMessage());
          return;
        }
        try {
          ANext();
        } catch (const std::exception& e) {
          Fail(ueStage, e.what());
        }
      });
}

void TYahooUpdate::StageSectors() {
  // Without symbols the sector and company work is skipped, but StageSymbols still records the
  // state.
  if (!FIncludeSymbols) {
    StageSymbols();
    return;
  }
  FView.SetMessage("Checking sectors and industries");
  FView.SetBusy(true);
  // Only a first use forces the lists to be read.
  const bool force = FFirstUse;
  RunThread(
      [this, force] {
        // A missing file leaves the previous lists in place; the run goes on.
        TSectorAndIndustry sectors(FDatabase);
        sectors.Update(force);
      },
      [this] { StageSymbols(); });
}

void TYahooUpdate::StageSymbols() {
  FView.SetBusy(false);
  FView.ShowStage(usSectors, "Sector and industry information", true);
  // Stored so that a resumed run does not read the sectors again.
  if (FState < usSymbols) SetState(usSymbols);
  // Checked after storing, so a stop at usSymbols still resumes past the sectors.
  if (!Continue(usSymbols)) return;
  if (!FIncludeSymbols) {
    StageConstituents();
    return;
  }
  FView.SetMessage("Updating company list");
  FView.SetBusy(true);
  RunThread(
      [this] {
        TCompanies companies(FDatabase);
        companies.Update(true);
      },
      [this] { StageConstituents(); });
}

void TYahooUpdate::StageConstituents() {
  // The company count is read after the list stage, so the entry shows the new size.
  FView.ShowStage(usSymbols, Counted("Symbols", FDatabase.TableSize(dtCompanies)), true);
  FView.SetBusy(false);
  if (FState < usSP500) SetState(usSP500);
  if (!Continue(usSP500)) return;
  if (!FIncludeSP500) {
    StageHistorical();
    return;
  }
  FView.SetBusy(true);
  FView.SetMessage("Updating S&P500 constituents");
  RunThread([this] { TSP500_Constituents::Execute(FDatabase); }, [this] { StageHistorical(); });
}

// True when the update succeeded and a series loaded, or when the provider's end date is unknown
// but a rebuilt series loaded; otherwise AError names which part failed, followed by the ignored
// notes.
bool TYahooUpdate::IndexUpdate(std::string& AError) {
  TSnP500Update update(FDatabase, FSnP500);
  if (FProvider == prCSI && !FCSIDirectory.empty()) update.SetDatapath(FCSIDirectory);
  // An empty table is rebuilt even when the provider's end date is unknown:
  // the prices need the calendar.
  const bool empty = FDatabase.TableSize(dtSP500) == 0;
  const bool done = update.Update(FForceUpdate || empty);
  const bool haveSeries = FDatabase.TableSize(dtSP500) > 0 && FSnP500.Load(FDatabase);
  if (done && haveSeries) return true;
  // Without the provider's end date (service unreachable) a rebuilt series
  // is the best there is.
  if (!update.ProviderEndDate().IsValid() && update.Report().Rebuilt && haveSeries) return true;
  std::string notes;
  // Example: notes "a" and "b" join to "a; b".
  for (const std::string& n : update.Report().Ignored) notes += (notes.empty() ? "" : "; ") + n;
  if (!haveSeries)
    AError = "the index series could not be built";
  else if (!update.Report().Rebuilt)
    AError = "the index series could not be rebuilt";
  else
    AError = "the index series ends on " + update.HistoryEnd().AsYahooDateString() +
             ", the provider's data on " + update.ProviderEndDate().AsYahooDateString();
  if (!notes.empty()) AError += " (" + notes + ")";
  return false;
}

void TYahooUpdate::StageHistorical() {
  FView.SetBusy(false);
  FView.SetMessage("");
  const int sp500 = FDatabase.TableSize(dtSP500_Constituents);
  FView.ShowStage(usSP500, Counted("S&P500 constituents", sp500), sp500 > 400);
  FView.ShowDJIA(Counted("DJIA constituents", FDatabase.TableSize(dtDJIA_Constituents)));
  if (FState < usHistorical) SetState(usHistorical);
  if (!Continue(usHistorical)) return;
  FView.SetBusy(true);
  FView.SetMessage("Updating S&P500 data");
  FView.Repaint();
  std::string error;
  if (!IndexUpdate(error)) {
    FView.SetBusy(false);
    // The stored stage stays: the next collection starts with the index again.
    Fail(ueIndexSeries, error);
    return;
  }
  FView.SetMessage("");
  FView.SetBusy(false);

  // A catalogue that came back nearly empty would replace most histories by
  // nothing; the prices are then left as they are.
  const int companies = FDatabase.TableSize(dtCompanies);
  const int histories = FDatabase.TableSize(dtCompanyHistory);
  // Example: 120 companies against 3000 stored histories skips the prices when 120 is below
  // MinCatalogue.
  if (companies < MinCatalogue && histories > companies) {
    const std::string why = "Historical data skipped: the company list holds " +
                            std::to_string(companies) + " companies, the stored histories " +
                            std::to_string(histories);
    FView.SetMessage(why);
    FErrorText = why;
    FView.ShowStage(usHistorical, Counted("Historical data", histories), false);
    // Moves straight on to finalising, so a resumed run does not repeat the price stage.
    SetState(usFinalize);
    StageFinalize();
    return;
  }

  auto bar = FView.HistoricalBar();
  if (bar) bar->SetValue(0);
  std::weak_ptr<bool> alive = FAlive;
  // The done event checks FAlive in the same way as the thread events.
  FQuoteUpdate = std::make_unique<TQuoteUpdate>(
      TQuoteUpdateContext{FDatabase, FQuotes, FSnP500},
      [this, alive](void*) {
        if (alive.expired()) return;
        OnQuoteUpdateDone();
      },
      FMessage, bar);
  if (FProvider == prCSI && !FCSIDirectory.empty())
    FQuoteUpdate->Update().SetCSIDirectory(FCSIDirectory);
  FQuoteUpdate->Update().SetThreadCount(FThreadCount);
  FStageActive = true;
  FQuoteUpdate->Execute();
  // Passes on an abort requested before or during Execute; FQuoteUpdate is checked again because
  // the done event may already have released it.
  if (FAbort && FQuoteUpdate) FQuoteUpdate->Abort();
}

// Only the price stage reacts; an abort requested earlier stays in FAbort and is forwarded when
// that stage starts.
void TYahooUpdate::Abort() {
  FAbort = true;
  if (FQuoteUpdate) FQuoteUpdate->Abort();
}

void TYahooUpdate::OnQuoteUpdateDone() {
  FStageActive = false;
  TCustomQuoteUpdate& update = FQuoteUpdate->Update();
  // Read before the object is released below.
  const bool aborted = update.Aborted();
  const std::string error = update.Error();
  FView.SetBusy(false);
  if (auto bar = FView.HistoricalBar()) bar->Hide();
  // The update object is freed after its own event has returned.
  std::shared_ptr<TQuoteUpdate> finished(FQuoteUpdate.release());
  // The queued task holds the last reference, so the object is destroyed when the UI thread runs
  // the task, after this event has returned.
  UiBridge().Queue([finished] {});
  if (aborted) {
    FErrorText = "the price collection was stopped; the previous data stays";
    End(ueStopped);
    return;
  }
  if (!error.empty()) {
    Fail(ueStage, error);
    return;
  }
  try {
    // Sets QuotesMAR, saves the settings and records the historical update before the state moves
    // to finalising.
    FDatabase.Settings().QuotesMAR = true;
    FDatabase.SettingsSave(FDatabase.Settings());
    FDatabase.Updates_SetLastUpdateHistorical();
    FView.ShowStage(usHistorical, Counted("Historical data", FDatabase.TableSize(dtCompanyHistory)),
                    true);
    SetState(usFinalize);
  } catch (const std::exception& e) {
    Fail(ueStage, e.what());
    return;
  }
  RunStage(usFinalize);
}

// Volatility is stored only when AVolatility is set and a quotes manager exists; AMessage carries
// the progress text.
void TYahooUpdate::FinalizeWork(std::function<void(const std::string&)> AMessage,
                                std::shared_ptr<IUiProgressBar>, bool AVolatility) {
  if (AVolatility && FQuotes)
    UpdateStoredVolatility(FDatabase, *FQuotes, true, FVolatility, AMessage);
}

void TYahooUpdate::StageFinalize() {
  auto bar = FView.FinalizeBar();
  // Volatility is computed only when its table is empty.
  const bool volatility = FDatabase.TableSize(dtVolatility) == 0;
  FStageActive = true;
  std::weak_ptr<bool> alive = FAlive;
  TActiveThread::StartNew<TFinalizeDatabaseThread>(
      [this, volatility](TFinalizeDatabaseThread& AThread) {
        // The bar runs to 100 only while volatility is computed.
        if (volatility) AThread.ProgressMax(100);
        FinalizeWork([&AThread](const std::string& AText) { AThread.SendMessage(AText); }, nullptr,
                     volatility);
        AThread.HideProgress();
        AThread.SendMessage("Organizing database (this may take a while)");
        // Vacuum can take long, so the busy indicator is switched on and off on the UI thread
        // around it.
        UiBridge().Synchronize([this] { FView.SetBusy(true); });
        FDatabase.Vacuum();
        UiBridge().Synchronize([this] { FView.SetBusy(false); });
        AThread.SendMessage("");
      },
      [this, alive](TActiveThread* AThread) {
        if (alive.expired()) return;
        OnFinalizeDone(AThread);
      },
      FMessage, bar);
}

void TYahooUpdate::OnFinalizeDone(TActiveThread* AThread) {
  FStageActive = false;
  if (auto bar = FView.FinalizeBar()) bar->Hide();
  if (AThread && AThread->FatalException()) {
    Fail(ueStage, AThread->FatalMessage());
    return;
  }
  try {
    FView.ShowStage(usFinalize, "Finalizing database", true);
    // In RunStage, usClose leads to StageEnd, which stores usDone.
    SetState(usClose);
  } catch (const std::exception& e) {
    Fail(ueStage, e.what());
    return;
  }
  RunStage(usClose);
}

void TYahooUpdate::StageEnd() {
  // usDone tells the next Execute to start a fresh collection rather than resume.
  SetState(usDone);
  End(ueNone);
}

// A failing log write is ignored, so the run still ends.
void TYahooUpdate::Fail(int AResult, const std::string& AText) {
  FErrorText = AText;
  try {
    FDatabase.ZLog("Data collection", Reason(AResult) + ": " + AText);
  } catch (const std::exception&) {
  }
  End(AResult);
}

// Every path of a collection ends here: the running flags are cleared and the result goes to the
// view.
void TYahooUpdate::End(int AResult) {
  FResult = AResult;
  FRunning = false;
  FStageActive = false;
  FView.SetBusy(false);
  FView.Ended(AResult);
}

}  // namespace orv
