#include "engine/CSIQuoteUpdate.h"

#include "core/ActiveThread.h"
#include "core/MyIniFile.h"
#include "engine/Quotes.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

constexpr int kProgressIntervalMs = 5000;
constexpr int kReadingThreads = 2;

std::string ProgressText(int ADone, int ACount) {
  return "Collecting data [" + std::to_string(ADone) + "/" + std::to_string(ACount) + " symbols]";
}

}  // namespace

TCSIQuoteUpdate::TCSIQuoteUpdate(const TQuoteUpdateContext& AContext,
                                 TOnQuoteUpdateDone AOnQuoteUpdateDone,
                                 std::shared_ptr<IUiLabel> AMessage,
                                 std::shared_ptr<IUiProgressBar> AProgress)
    : TCustomQuoteUpdate(AContext, std::move(AOnQuoteUpdateDone), std::move(AMessage),
                         std::move(AProgress)),
      FProgressTimer([this] { OnProgressTimer(); }) {}

TCSIQuoteUpdate::~TCSIQuoteUpdate() { FProgressTimer.Stop(); }

void TCSIQuoteUpdate::Run() {
  if (FProgress) FProgress->SetMax(FSymbolCount);
  ShowMessage("Collecting data [" + std::to_string(FSymbolCount) + " symbols]");
  FProgressTimer.Start(kProgressIntervalMs);
  StartThreads(ThreadCount(kReadingThreads));
}

void TCSIQuoteUpdate::RunSymbol() { StartThreads(1); }

void TCSIQuoteUpdate::StartThreads(int ACount) {
  if (FCSIDirectory.empty()) FCSIDirectory = TMyIniFile::GetCSIDirectories().Data;
  TQuoteFallback fallback;
  if (FContext.Quotes && !FDebug)
    fallback = [quotes = FContext.Quotes](const TSymbol& ASymbol, TShareDataList& AWeeks,
                                          TCompanyHistory& AHistory) {
      return quotes->GetQuoteData(AWeeks, AHistory, ASymbol);
    };
  // Settings are copied: the threads must not read the database's cache while
  // the user-interface thread may change it.
  const TFSettings settings = FContext.Database.Settings();
  FActiveThreads = ACount;
  for (int i = 0; i < ACount; ++i)
    TActiveThread::StartNew<TCSIParseThread>(
        FUpdateList, *FDbaseData, FCSIDirectory, settings, FDebug, fallback,
        [this](TActiveThread* AThread) { OnCSIThreadDone(AThread); });
}

void TCSIQuoteUpdate::OnProgressTimer() {
  const int done = FDbaseData->SymbolsDone.load();
  ShowMessage(ProgressText(done, FSymbolCount));
  if (FProgress) FProgress->SetValue(done);
}

void TCSIQuoteUpdate::OnCSIThreadDone(TActiveThread* AThread) {
  if (AThread->FatalException()) {
    try {
      std::rethrow_exception(AThread->FatalException());
    } catch (const std::exception& e) {
      // The other thread carries on with the rest of the list.
      FContext.Database.ZLog("CSI update", e.what());
    } catch (...) {
    }
  }
  if (--FActiveThreads > 0) return;
  FProgressTimer.Stop();
  const TDBaseData& data = *FDbaseData;
  FStatistics.CSVinvoked = data.SymbolsDone.load();
  FStatistics.CSVfailed = data.HttpErrorList.Count();
  FStatistics.ReceivedMB = static_cast<double>(data.BytesRead.load()) * 1e-6;
  if (!FDebug && !FAborted) ShowMessage(ProgressText(data.SymbolsDone.load(), FSymbolCount));
  Finish();
}

void TCSIQuoteUpdate::Abort() {
  if (FFinished || FAborted) return;
  FAborted = true;
  // The reading threads end after their current symbol.
  FUpdateList.NextReset(FUpdateList.Count());
}

}  // namespace orv
