/*
 * Runs one quote collection on the user-interface thread. Execute resets the run's state, reads
 * the as-of day, loads and sorts the symbol list, and backs up and empties the run's tables. If a
 * quotes manager is given, it reloads the pre-run quotes on a thread first, then hands control to
 * the provider's Run. Finish records the time taken and either starts the finalising thread or
 * ends at once; OnFinalizeDone raises the done event only once. TFolderQuoteUpdate shares one
 * symbol list between its reading threads and one writer, and the last thread to end calls Finish.
 */
#include "engine/QuoteUpdate.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include "core/ActiveThread.h"
#include "core/MyIniFile.h"
#include "engine/CSIQuoteUpdate.h"
#include "engine/FilesQuoteUpdate.h"
#include "engine/FinalizeThread.h"
#include "engine/LoadQuotesThread.h"
#include "engine/Quotes.h"
#include "engine/YahooQuoteUpdate.h"
#include "marketdata/QuoteWriter.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

namespace orv {

using enum TDBTables;

// FOwner starts as this object so the done event always has an owner; TQuoteUpdate replaces it
// with itself through SetOwner.
TCustomQuoteUpdate::TCustomQuoteUpdate(const TQuoteUpdateContext& AContext,
                                       TOnQuoteUpdateDone AOnQuoteUpdateDone,
                                       std::shared_ptr<IUiLabel> AMessage,
                                       std::shared_ptr<IUiProgressBar> AProgress)
    : FContext(AContext),
      FOwner(this),
      FDbaseData(std::make_unique<TDBaseData>(AContext.Database, AContext.Calendar)),
      FMessage(std::move(AMessage)),
      FProgress(std::move(AProgress)),
      FOnQuoteUpdateDone(std::move(AOnQuoteUpdateDone)),
      FProcessStart(std::chrono::steady_clock::now()) {}

TCustomQuoteUpdate::~TCustomQuoteUpdate() = default;

void TCustomQuoteUpdate::ShowMessage(const std::string& AText) {
  if (FMessage) FMessage->SetText(AText);
}

// Only the first failure is kept: a later error, such as one from finalising after a store
// failure, does not overwrite the cause.
void TCustomQuoteUpdate::SetFailed(const std::string& AText) {
  if (FError.empty()) FError = AText;
}

// A value of zero or below means unset; for example SetThreadCount(3) gives 3, and
// SetThreadCount(0) gives ADefault.
int TCustomQuoteUpdate::ThreadCount(int ADefault) const {
  return FThreadCount > 0 ? FThreadCount : ADefault;
}

bool TCustomQuoteUpdate::PrepareTables() {
  TPMDatabase& db = FContext.Database;
  if (!db.QuotesBackupCreate()) {
    // No complete earlier collection to keep (a new database, or a first run
    // that was stopped) unless both quotes and histories are there; such a
    // database only lacks its symbols per week, which the backup needs.
    if (db.TableSize(dtQuotes) > 0 && db.TableSize(dtCompanyHistory) > 0) {
      // After the symbols per week are saved, the backup is tried once more; a second refusal
      // stops the run before any table is cleared.
      db.SymbolsPerWeekSave();
      if (!db.QuotesBackupCreate()) return false;
    }
  }
  // The tables are emptied only after the previous data is backed up, or when there is nothing
  // complete to keep. Clearing first would lose the old quotes for good.
  for (TDBTables t : {dtCompanyHistory, dtQuotes, dtVolatility, dtUpdateErrors, dtOutliers})
    db.ClearTable(t);
  return true;
}

void TCustomQuoteUpdate::WaitForReaders() {
  // Another program reading the file (the window, a backup tool) holds its
  // lock only briefly; without a wait every symbol stored meanwhile is lost.
  FContext.Database.GetTableValue("PRAGMA busy_timeout = 10000;");
}

// Every flag, the statistics and the shared data are reset, so the same object can run again after
// an earlier run or a diagnostic one.
void TCustomQuoteUpdate::Execute() {
  FDebug = false;
  FAborted = false;
  FFinished = false;
  FStatistics.Clear();
  FDbaseData->Clear();
  TPMDatabase& db = FContext.Database;
  try {
    WaitForReaders();
    // The as-of day stored when the collection started (collect, update).
    FDbaseData->AsOf = db.DataAsOf();
    db.SymbolsLoadForUpdate(FUpdateList);
    FUpdateList.Sort(ASC);
    int index = 0;
    // DJIA-I is removed from the list after sorting and is never collected.
    if (FUpdateList.Find("DJIA-I", index)) FUpdateList.Delete(index);
    // The workers take symbols from this shared cursor; Abort moves it to the end.
    FUpdateList.NextReset();
    FSymbolCount = FUpdateList.Count();
    FSymbolsStarted = 0;
    if (FProgress) FProgress->SetValue(0);
    // This is one hundredth of the symbol count: 2500 symbols give 25, and fewer than 100 give 0.
    FProgressMax = FProgressCount = FSymbolCount / 100;
    if (!PrepareTables()) {
      SetFailed("The quote tables could not be backed up; nothing was changed.");
      // The done event is raised directly from here. FFinished stops OnFinalizeDone from raising
      // it a second time.
      FFinished = true;
      if (FOnQuoteUpdateDone) FOnQuoteUpdateDone(FOwner);
      return;
    }
  } catch (const std::exception& e) {
    SetFailed(e.what());
    FFinished = true;
    if (FOnQuoteUpdateDone) FOnQuoteUpdateDone(FOwner);
    return;
  }
  // Without a quotes manager there is no fallback to load, so the provider starts at once.
  if (!FContext.Quotes) {
    OnQuotesLoaded();
    return;
  }
  // The data as it was before the run: the fallback for symbols that cannot
  // be read now.
  FContext.Quotes->Clear();
  TActiveThread::StartNew<TLoadQuotesThread>(
      *FContext.Quotes, [this](TActiveThread*) { OnQuotesLoaded(); }, FMessage, FProgress);
}

void TCustomQuoteUpdate::OnQuotesLoaded() {
  // An abort that comes while the quotes load skips the provider entirely. FFinalizing is still
  // false, so Succeeded is not called.
  if (FAborted) {
    OnFinalizeDone(nullptr);
    return;
  }
  // The clock restarts here, so the processing time does not include the load.
  FProcessStart = std::chrono::steady_clock::now();
  Run();
}

// A diagnostic run takes no backup, keeps the statistics and skips the quote reload. FDebug is set
// before RunSymbol, because it turns off the writer, the fallback and finalising.
void TCustomQuoteUpdate::Execute(const std::string& ASymbol) {
  FAborted = false;
  FFinished = false;
  FDbaseData->Clear();
  const TSymbol symbol = AsSymbol(ASymbol);
  WaitForReaders();
  FDbaseData->AsOf = FContext.Database.DataAsOf();
  FContext.Database.ZSymbol_Clear();
  // The diagnostic quotes of an earlier symbol must not pass for this one's.
  FContext.Database.ClearTable("ZSymbol_Quotes");
  FUpdateList.Clear();
  FUpdateList.Add(symbol);
  FUpdateList.NextReset();
  FSymbolCount = 1;
  FProcessStart = std::chrono::steady_clock::now();
  FDebug = true;
  RunSymbol();
}

void TCustomQuoteUpdate::Finish() {
  // This is the whole seconds since the clock started, rounded: 125.6 s is stored as 126.
  FStatistics.ProcesstimeSec = static_cast<int>(std::lround(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - FProcessStart).count()));
  if (FDbaseData->StoreFailed())
    SetFailed(FDebug ? "The database could not be written (" + FDbaseData->StoreError() + ")."
                     : "The collection stopped: the database could not be written (" +
                           FDbaseData->StoreError() +
                           "). The data from before it stays readable; the next collection "
                           "completes it.");
  // A failed run never finalises: the backup of the previous data stays.
  if (FDebug || FAborted || !FError.empty()) {
    OnFinalizeDone(nullptr);
    return;
  }
  // The statistics are saved before the finalising thread starts. If they cannot be written, the
  // run ends without finalising, so the backup stays.
  try {
    FStatistics.AsOf = FDbaseData->AsOf;
    FContext.Database.UpdateStatisticsSave(FStatistics);
  } catch (const std::exception& e) {
    SetFailed(e.what());
    OnFinalizeDone(nullptr);
    return;
  }
  // This marks that a finalising thread runs, the only case in which OnFinalizeDone may call
  // Succeeded.
  FFinalizing = true;
  TActiveThread::StartNew<TFinalizeThread>(
      *FDbaseData, FContext.Quotes, [this](TActiveThread* AThread) { OnFinalizeDone(AThread); },
      FMessage, FProgress);
}

void TCustomQuoteUpdate::OnFinalizeDone(TActiveThread* AThread) {
  // An exception from the finalising thread becomes the run's error, unless an earlier one was
  // already kept.
  if (AThread && AThread->FatalException()) {
    try {
      std::rethrow_exception(AThread->FatalException());
    } catch (const std::exception& e) {
      SetFailed(e.what());
    } catch (...) {
      SetFailed("The final table writes failed.");
    }
  }
  // This guard makes the done event fire only once, even if both an abort path and a thread call
  // arrive.
  if (FFinished) return;
  if (FFinalizing && FError.empty() && !FAborted) Succeeded();
  FFinalizing = false;
  FFinished = true;
  if (FOnQuoteUpdateDone) FOnQuoteUpdateDone(FOwner);
}

// ---------------------------------------------------------------- TQuoteUpdate

TQuoteUpdate::TQuoteUpdate(const TQuoteUpdateContext& AContext,
                           TOnQuoteUpdateDone AOnQuoteUpdateDone,
                           std::shared_ptr<IUiLabel> AMessage,
                           std::shared_ptr<IUiProgressBar> AProgress) {
  // Any provider other than Yahoo or files gets the CSI update.
  if (AContext.Database.Provider() == prYahoo)
    FUpdate = std::make_unique<TYahooQuoteUpdate>(AContext, std::move(AOnQuoteUpdateDone),
                                                  std::move(AMessage), std::move(AProgress));
  else if (AContext.Database.Provider() == prFiles)
    FUpdate = std::make_unique<TFilesQuoteUpdate>(AContext, std::move(AOnQuoteUpdateDone),
                                                  std::move(AMessage), std::move(AProgress));
  else
    FUpdate = std::make_unique<TCSIQuoteUpdate>(AContext, std::move(AOnQuoteUpdateDone),
                                                std::move(AMessage), std::move(AProgress));
  // The done event then passes this wrapper, not the inner update, as its owner.
  FUpdate->SetOwner(this);
}

TQuoteUpdate::~TQuoteUpdate() = default;

namespace {

// The interval is in milliseconds: the progress text is refreshed every five seconds.
constexpr int kFolderProgressIntervalMs = 5000;

// For example, FolderProgressText(120, 2500) gives "Collecting data [120/2500 symbols]".
std::string FolderProgressText(int ADone, int ACount) {
  return "Collecting data [" + std::to_string(ADone) + "/" + std::to_string(ACount) + " symbols]";
}

}  // namespace

TFolderQuoteUpdate::TFolderQuoteUpdate(const TQuoteUpdateContext& AContext,
                                       TOnQuoteUpdateDone AOnQuoteUpdateDone,
                                       std::shared_ptr<IUiLabel> AMessage,
                                       std::shared_ptr<IUiProgressBar> AProgress,
                                       std::string ALogCaption)
    : TCustomQuoteUpdate(AContext, std::move(AOnQuoteUpdateDone), std::move(AMessage),
                         std::move(AProgress)),
      FProgressTimer([this] { OnProgressTimer(); }),
      FLogCaption(std::move(ALogCaption)) {}

TFolderQuoteUpdate::~TFolderQuoteUpdate() {
  // The timer stops first so that its callback cannot reach an object being destroyed.
  FProgressTimer.Stop();
  // FWriter is destroyed before the base class's FDbaseData, so this pointer would otherwise
  // dangle.
  FDbaseData->Writer = nullptr;
}

void TFolderQuoteUpdate::Run() {
  // The bar's maximum is the symbol count, because the timer sets its value to the number of
  // symbols done.
  if (FProgress) FProgress->SetMax(FSymbolCount);
  ShowMessage("Collecting data [" + std::to_string(FSymbolCount) + " symbols]");
  FProgressTimer.Start(kFolderProgressIntervalMs);
  StartThreads(ReadingThreads());
}

void TFolderQuoteUpdate::StartThreads(int ACount) {
  // The fallback and the settings copy are made once and handed to every thread.
  const TQuoteFallback fallback = StoredQuotesFallback();
  const TFSettings settings = FContext.Database.Settings();
  FDbaseData->Writer = nullptr;
  FWriter.reset();
  if (!FDebug) {
    FWriter = std::make_unique<TQuoteWriter>(*FDbaseData);
    FDbaseData->Writer = FWriter.get();
  }
  // The count is set before any thread starts; each thread's end lowers it by one.
  FActiveThreads = ACount;
  for (int i = 0; i < ACount; ++i) StartReadingThread(fallback, settings);
}

int TFolderQuoteUpdate::ReadingThreads() const {
  // hardware_concurrency may return 0, which clamps to 1. One or two cores give 1, and four cores
  // give 2.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return ThreadCount(std::clamp(cores - 1, 1, 2));
}

TQuoteFallback TFolderQuoteUpdate::StoredQuotesFallback() const {
  if (!FContext.Quotes || FDebug) return {};
  // The lambda captures the manager pointer, not the data. A diagnostic run, or one without a
  // manager, gets an empty function.
  return [quotes = FContext.Quotes](const TSymbol& ASymbol, TShareDataList& AWeeks,
                                    TCompanyHistory& AHistory) {
    return quotes->GetQuoteData(AWeeks, AHistory, ASymbol);
  };
}

void TFolderQuoteUpdate::OnProgressTimer() {
  // SymbolsDone is atomic, so it can be read here while the reading threads count up.
  const int done = FDbaseData->SymbolsDone.load();
  ShowMessage(FolderProgressText(done, FSymbolCount));
  if (FProgress) FProgress->SetValue(done);
}

void TFolderQuoteUpdate::OnReadingThreadDone(TActiveThread* AThread) {
  // A thread's exception is logged and does not fail the run.
  if (AThread->FatalException()) {
    try {
      std::rethrow_exception(AThread->FatalException());
    } catch (const std::exception& e) {
      // The other thread carries on with the rest of the list.
      FContext.Database.ZLog(FLogCaption, e.what());
    } catch (...) {
    }
  }
  // Only the thread that ends last goes on to the statistics and Finish.
  if (--FActiveThreads > 0) return;
  // Each reading thread waited for its weeks to be written before it ended.
  FDbaseData->Writer = nullptr;
  FWriter.reset();
  FProgressTimer.Stop();
  const TDBaseData& data = *FDbaseData;
  FStatistics.CSVinvoked = data.SymbolsDone.load();
  FStatistics.CSVfailed = data.HttpErrorList.Count();
  // The byte count is turned into megabytes: 52,000,000 bytes are recorded as 52.0.
  FStatistics.ReceivedMB = static_cast<double>(data.BytesRead.load()) * 1e-6;
  if (!FDebug && !FAborted) ShowMessage(FolderProgressText(data.SymbolsDone.load(), FSymbolCount));
  Finish();
}

void TFolderQuoteUpdate::Abort() {
  // An abort after the end, or a repeated abort, does nothing.
  if (FFinished || FAborted) return;
  FAborted = true;
  // The reading threads end after their current symbol.
  FUpdateList.NextReset(FUpdateList.Count());
}

}  // namespace orv
