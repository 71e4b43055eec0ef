/*
 * Holds one parse thread's state and the storing of each symbol's result. CalculateAndSave turns
 * the parsed history into weeks. SaveSymbol wraps one read attempt, recording a failure and
 * falling back to the symbol's earlier weeks. Store hands weeks to the run's writer when there is
 * one and writes them itself otherwise. SaveList drives a reading thread over the shared symbol
 * list and flushes its writes at the end. A database error stops the run through SetStoreError,
 * while any other exception fails only its symbol.
 */
#include "marketdata/QuoteParseThread.h"

#include <exception>
#include <filesystem>

#include "core/ThreadPriority.h"
#include "marketdata/Outlier.h"
#include "marketdata/QuoteWriter.h"
#include "marketdata/ShareDataList.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// How far a reading thread's nice value is raised while a writer runs.
constexpr int kReaderPrioritySteps = 5;

}  // namespace

// ---------------------------------------------------------------- TQuoteParseWork

TQuoteParseWork::TQuoteParseWork(TDBaseData& ADbaseData, const TFSettings& ASettings, bool ADebug)
    : FDbaseData(ADbaseData), FDebug(ADebug), FSymbolQuotes(ASettings, ADbaseData.Calendar) {}

bool TQuoteParseWork::CalculateAndSave() {
  // With an as-of day, history after it is dropped before the weeks are calculated, so the
  // collection holds no later data.
  if (FDbaseData.AsOf.IsValid()) FHistorical.DropAfter(FDbaseData.AsOf);
  FCalculated = FSymbolQuotes.Calculate(FShareDataList, FHistorical);
  // A calculation that fails or yields no weeks stores nothing.
  if (!FCalculated || !FShareDataList || FShareDataList->Count() == 0) return false;
  TPMDatabase& db = FDbaseData.Database;
  const TSymbol& symbol = FSymbolQuotes.Symbol();
  // In debug runs the weeks go straight to the database under its lock, together with the outlier
  // and price records; the writer, the run's history and the stored counters are bypassed.
  if (FDebug) {
    TPMDatabase::TLock lock(db.Mutex());
    db.QuotesSave(symbol, FShareDataList.get(), true);
    db.ZSymbol_OutlierSave(FSymbolQuotes.Outlier().Data());
    db.ZSymbol_PricesSave(FSymbolQuotes.Prices());
    db.ZSymbol_PricesNormSave(FSymbolQuotes.PricesNorm());
    return true;
  }
  // The weeks are moved out, so FShareDataList is empty until the next calculation fills it.
  Store(symbol, std::move(FShareDataList), false);
  FDbaseData.AddHistory(FSymbolQuotes.CompanyHistory());
  TFOutliers outlier;
  if (Outlier(outlier)) FDbaseData.AddOutlier(outlier);
  return true;
}

bool TQuoteParseWork::SaveFallback(const TSymbol& ASymbol, const TQuoteFallback& AFallback) {
  // An empty fallback, or a debug run, keeps nothing.
  if (!AFallback || FDebug) return false;
  auto weeks = std::make_unique<TShareDataList>();
  TCompanyHistory history;
  // No database lock: the earlier weeks come from the quotes loaded before
  // the run, and the lock would wait out each transaction of the writer.
  if (!AFallback(ASymbol, *weeks, history) || weeks->Count() == 0) return false;
  // Earlier weeks past the as-of day would put later data into the collection.
  if (FDbaseData.AsOf.IsValid() && history.DateEnd > FDbaseData.AsOf) return false;
  VerifyMAR(*weeks);
  // Earlier history that ends before the calendar's last trading day marks the symbol as not
  // active.
  history.Status = history.DateEnd < FDbaseData.Calendar.LastTradingDate() ? ysNotActive : ysOK;
  Store(ASymbol, std::move(weeks), true);
  FDbaseData.AddHistory(history);
  return true;
}

void TQuoteParseWork::Store(const TSymbol& ASymbol, std::unique_ptr<TShareDataList> AWeeks,
                            bool AKept) {
  // With a writer, the weeks are queued and counted once the writer commits them; without one,
  // they are written and counted here.
  if (FDbaseData.Writer && !FDebug) {
    FDbaseData.Writer->Add(ASymbol, std::move(AWeeks), AKept);
    return;
  }
  FDbaseData.Database.QuotesSave(ASymbol, AWeeks.get(), false);
  // AKept picks the counter: SymbolsKept for earlier weeks, SymbolsStored for fresh ones.
  ++(AKept ? FDbaseData.SymbolsKept : FDbaseData.SymbolsStored);
}

void TQuoteParseWork::Flush() {
  if (FDbaseData.Writer) FDbaseData.Writer->Flush();
}

void TQuoteParseWork::SaveList(TSymbolSortList& AList, const std::function<bool()>& AStopped,
                               const std::function<void(const TSymbol& ASymbol)>& ASave) {
  // The writer is what the run waits for: where threads outnumber cores it
  // gets one first (and the window stays quick).
  if (FDbaseData.Writer) LowerThisThreadPriority(kReaderPrioritySteps);
  try {
    // Stops between symbols once the thread is told to stop, any write of the run failed, or the
    // list is used up; SymbolsDone counts every symbol tried, whether stored, kept or failed.
    for (TSymbol symbol; !AStopped() && !FDbaseData.StoreFailed() && AList.NextSymbol(symbol);) {
      ASave(symbol);
      ++FDbaseData.SymbolsDone;
    }
  } catch (...) {
    // The symbols done so far are written even when the thread fails.
    Flush();
    throw;
  }
  Flush();
}

void TQuoteParseWork::StoreFailed(const TSymbol& ASymbol, const EDatabaseError& AError) {
  FDbaseData.SetStoreError("storing " + ASymbol + " failed: " + AError.Reason());
}

void TQuoteParseWork::SaveSymbol(const TSymbol& ASymbol, const TQuoteFallback& AFallback,
                                 const std::function<bool(TFUpdateError& AError)>& ARead) {
  TFUpdateError error;
  error.Symbol = ASymbol;
  error.Event = yeHistory;
  try {
    // A true from ARead means the symbol is stored, so no error is recorded.
    if (ARead(error)) return;
  } catch (const EDatabaseError& e) {
    // A database error blames the store, not the symbol: no update error is recorded and no
    // fallback is tried.
    StoreFailed(ASymbol, e);
    return;
  } catch (const std::exception& e) {
    // One symbol whose data cannot be used does not end the thread's share of the run.
    error.ErrorCode = -3;
    error.Reason = e.what();
  }
  // Debug runs log the error in the database and keep no earlier weeks.
  if (FDebug) {
    TPMDatabase::TLock lock(FDbaseData.Database.Mutex());
    FDbaseData.Database.ZSymbol_UpdateErrorSave(error);
    return;
  }
  FDbaseData.AddError(error);
  try {
    // A failing fallback other than a database error is ignored, since the symbol's error is
    // already recorded.
    SaveFallback(ASymbol, AFallback);
  } catch (const EDatabaseError& e) {
    StoreFailed(ASymbol, e);
  } catch (const std::exception&) {
  }
}

bool TQuoteParseWork::Outlier(TFOutliers& AOutlier) const {
  // Only a successful calculation whose outlier record changed yields a record to save.
  if (!FCalculated || !FSymbolQuotes.Outlier().Changed()) return false;
  AOutlier = FSymbolQuotes.Outlier().Data();
  return true;
}

// ---------------------------------------------------------------- Yahoo

TQuoteParseThread::TQuoteParseThread(TDBaseData& ADbaseData, const TFSettings& ASettings,
                                     bool ADebug, TNotifyEvent AOnWorkDone)
    : TWorkThread(std::move(AOnWorkDone)),
      FWork(ADbaseData, ASettings, ADebug),
      FParser(&FWork.Historical()) {}

void TYahooParseThread::Work() {
  try {
    FParseError = FParser.Initialize(FBody, FSymbol, FEvent);
    // A document that parses but yields no weeks becomes -2.
    if (FParseError == 0 && !FWork.CalculateAndSave()) FParseError = -2;
  } catch (const EDatabaseError& e) {
    FWork.StoreFailed(FSymbol, e);
    // StoreFailure lets the work-done handler tell a refused write apart from bad data.
    FParseError = StoreFailure;
  } catch (const std::exception&) {
    // Data the calculation cannot use; the symbol is retried or given up.
    FParseError = -3;
  }
}

// ---------------------------------------------------------------- CSI

TCSIParseThread::TCSIParseThread(TSymbolSortList& AUpdateList, TDBaseData& ADbaseData,
                                 const std::string& ACSIDirectory, const TFSettings& ASettings,
                                 bool ADebug, TQuoteFallback AFallback, TNotifyEvent AOnTerminate)
    : TActiveThread(std::move(AOnTerminate)),
      FUpdateList(AUpdateList),
      FDbaseData(ADbaseData),
      FCSIDirectory(ACSIDirectory),
      FWork(ADbaseData, ASettings, ADebug),
      FParser(&FWork.Historical(), ACSIDirectory),
      FFallback(std::move(AFallback)),
      FDebug(ADebug) {}

void TCSIParseThread::Execute() {
  FWork.SaveList(
      FUpdateList, [this] { return Terminated(); },
      [this](const TSymbol& ASymbol) { SaveQuotes(ASymbol); });
}

void TCSIParseThread::SaveQuotes(const TSymbol& ASymbol) {
  FWork.SaveSymbol(ASymbol, FFallback, [this, &ASymbol](TFUpdateError& error) {
    FParseError = FParser.Initialize(ASymbol);
    if (FParseError == 0) {
      std::error_code ec;
      // Bytes are counted from the file's size on disk, when it can be taken, before the
      // calculation, so a file without usable prices still counts as read.
      const auto size = std::filesystem::file_size(FParser.FileName(ASymbol), ec);
      if (!ec) FDbaseData.BytesRead += static_cast<long long>(size);
      if (FWork.CalculateAndSave()) return true;
      FParseError = -2;
      error.Reason = "No usable prices.";
    } else {
      // An empty file name from the parser is reported as a missing file; otherwise the file was
      // found but its data was refused.
      error.Reason = FParser.FileName(ASymbol).empty() ? "File not found." : "CSV: invalid data.";
    }
    error.ErrorCode = FParseError;
    return false;
  });
}

}  // namespace orv
