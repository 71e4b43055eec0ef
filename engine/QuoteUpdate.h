// The historical-price collection: every catalogue symbol is read from the
// database's provider, turned into weekly quotes and stored, then the run's
// tables are written. TQuoteUpdate picks the provider's update class; a
// single-symbol diagnostic run uses an update class directly.
//
// All operations and events run on the user-interface thread. The quote
// tables are backed up at the start and the backup is dropped only after the
// last table write, so a run stopped at any point leaves the previous data
// readable (readers use the backup while it exists) and can be repeated.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/UiControls.h"
#include "core/UiTimer.h"
#include "marketdata/DBaseData.h"
#include "marketdata/QuoteParseThread.h"
#include "store/SymbolLists.h"
#include "store/UpdateRecords.h"

namespace orv {

class TActiveThread;
class TPMDatabase;
class TQuoteWriter;
class TQuotesManager;
class TSnP500;

// Receives the object handed to the update as its owner.
using TOnQuoteUpdateDone = std::function<void(void* AOwner)>;

// What an update needs from the program: the database, the quotes manager
// holding the data before the run (may be null: no fallback) and the index
// calendar.
struct TQuoteUpdateContext {
  TPMDatabase& Database;
  TQuotesManager* Quotes;
  const TSnP500& Calendar;
};

class TCustomQuoteUpdate {
 public:
  TCustomQuoteUpdate(const TQuoteUpdateContext& AContext, TOnQuoteUpdateDone AOnQuoteUpdateDone,
                     std::shared_ptr<IUiLabel> AMessage, std::shared_ptr<IUiProgressBar> AProgress);
  virtual ~TCustomQuoteUpdate();
  TCustomQuoteUpdate(const TCustomQuoteUpdate&) = delete;
  TCustomQuoteUpdate& operator=(const TCustomQuoteUpdate&) = delete;

  // Starts a full collection and returns at once.
  virtual void Execute();
  // Starts a diagnostic run of one symbol into the diagnostic tables.
  virtual void Execute(const std::string& ASymbol);
  // Stops the run: no further symbol is started, the workers end and nothing
  // more is written (no finalising step; the backup stays). The done event
  // follows once the workers have ended.
  virtual void Abort() = 0;

  void SetOwner(void* AOwner) { FOwner = AOwner; }
  // Connections (Yahoo) or reading threads (CSI, price files); 0 keeps the default.
  void SetThreadCount(int ACount) { FThreadCount = ACount; }
  void SetCSIDirectory(const std::string& ADirectory) { FCSIDirectory = ADirectory; }

  bool Finished() const { return FFinished; }
  bool Aborted() const { return FAborted; }
  // Why the run failed (a step raised an error, or the database refused a
  // write: no symbol more is started and nothing is finalised, so the backup
  // stays); empty when it did not.
  const std::string& Error() const { return FError; }
  const TFUpdateStatistics& Statistics() const { return FStatistics; }
  const TDBaseData& DbaseData() const { return *FDbaseData; }
  int SymbolCount() const { return FSymbolCount; }
  bool Debug() const { return FDebug; }

 protected:
  // The provider's part of a full run, after the common start.
  virtual void Run() = 0;
  // The provider's part of a diagnostic run.
  virtual void RunSymbol() = 0;
  // After a full run whose tables were all written, before the done event.
  virtual void Succeeded() {}

  // Statistics, then the finalising thread (full run) or the end at once.
  void Finish();
  // The done event (once).
  void OnFinalizeDone(TActiveThread* AThread);
  void SetFailed(const std::string& AText);
  void ShowMessage(const std::string& AText);
  int ThreadCount(int ADefault) const;

  TQuoteUpdateContext FContext;
  void* FOwner;
  std::unique_ptr<TDBaseData> FDbaseData;
  TSymbolSortList FUpdateList;
  std::shared_ptr<IUiLabel> FMessage;
  std::string FRawMessage;
  int FSymbolsStarted = 0;
  int FSymbolCount = 0;
  std::shared_ptr<IUiProgressBar> FProgress;
  int FProgressCount = 0;
  int FProgressMax = 0;
  TOnQuoteUpdateDone FOnQuoteUpdateDone;
  int FActiveThreads = 0;
  std::chrono::steady_clock::time_point FProcessStart;
  bool FDebug = false;
  TFUpdateStatistics FStatistics;
  std::string FCSIDirectory;
  int FThreadCount = 0;
  bool FAborted = false;
  bool FFinished = false;
  bool FFinalizing = false;
  std::string FError;

 private:
  // Backs up the quote tables and empties the run's tables; false when the
  // previous data could not be secured (the run then does not start).
  bool PrepareTables();
  void WaitForReaders();
  void OnQuotesLoaded();
};

// The collection from files on disk: reading threads work through the shared
// symbol list while a timer shows how far they got.
class TFolderQuoteUpdate : public TCustomQuoteUpdate {
 public:
  TFolderQuoteUpdate(const TQuoteUpdateContext& AContext, TOnQuoteUpdateDone AOnQuoteUpdateDone,
                     std::shared_ptr<IUiLabel> AMessage, std::shared_ptr<IUiProgressBar> AProgress,
                     std::string ALogCaption);
  ~TFolderQuoteUpdate() override;

  void Abort() override;

 protected:
  // Weeks from the stored quotes for a symbol without a file (none when debugging).
  TQuoteFallback StoredQuotesFallback() const;
  // One reading thread ended; the last one finishes the run.
  void OnReadingThreadDone(TActiveThread* AThread);
  // Shows the symbol count, starts the progress timer and the reading threads.
  void Run() override;
  // The writer (a full run; a diagnostic run writes its one symbol itself),
  // then ACount reading threads.
  void StartThreads(int ACount);
  // Starts one of the provider's reading threads. Settings are a copy: the
  // threads must not read the database's cache while the user-interface
  // thread may change it.
  virtual void StartReadingThread(const TQuoteFallback& AFallback, const TFSettings& ASettings) = 0;
  // Reading threads unless set: two, but the writer keeps a core of its own,
  // since writing is the longer part of the work and a reader that takes
  // its core slows the whole run.
  int ReadingThreads() const;

  TUiTimer FProgressTimer;

 private:
  void OnProgressTimer();

  std::string FLogCaption;
  std::unique_ptr<TQuoteWriter> FWriter;
};

class TQuoteUpdate {
 public:
  // The update class of the database's provider (CSI, Yahoo or price files).
  TQuoteUpdate(const TQuoteUpdateContext& AContext, TOnQuoteUpdateDone AOnQuoteUpdateDone,
               std::shared_ptr<IUiLabel> AMessage, std::shared_ptr<IUiProgressBar> AProgress);
  ~TQuoteUpdate();

  void Execute() { FUpdate->Execute(); }
  void Execute(const std::string& ASymbol) { FUpdate->Execute(ASymbol); }
  void Abort() { FUpdate->Abort(); }
  TCustomQuoteUpdate& Update() { return *FUpdate; }

 private:
  std::unique_ptr<TCustomQuoteUpdate> FUpdate;
};

}  // namespace orv
