#include "engine/CSIQuoteUpdate.h"

#include "core/ActiveThread.h"
#include "core/MyIniFile.h"
#include "engine/Quotes.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

constexpr int kProgressIntervalMs = 5000;

}  // namespace

TCSIQuoteUpdate::TCSIQuoteUpdate(const TQuoteUpdateContext& AContext,
                                 TOnQuoteUpdateDone AOnQuoteUpdateDone,
                                 std::shared_ptr<IUiLabel> AMessage,
                                 std::shared_ptr<IUiProgressBar> AProgress)
    : TFolderQuoteUpdate(AContext, std::move(AOnQuoteUpdateDone), std::move(AMessage),
                         std::move(AProgress), "CSI update") {}

TCSIQuoteUpdate::~TCSIQuoteUpdate() = default;

void TCSIQuoteUpdate::Run() {
  if (FProgress) FProgress->SetMax(FSymbolCount);
  ShowMessage("Collecting data [" + std::to_string(FSymbolCount) + " symbols]");
  FProgressTimer.Start(kProgressIntervalMs);
  StartThreads(ReadingThreads());
}

void TCSIQuoteUpdate::RunSymbol() { StartThreads(1); }

void TCSIQuoteUpdate::StartThreads(int ACount) {
  if (FCSIDirectory.empty()) FCSIDirectory = TMyIniFile::GetCSIDirectories().Data;
  const TQuoteFallback fallback = StoredQuotesFallback();
  // Settings are copied: the threads must not read the database's cache while
  // the user-interface thread may change it.
  const TFSettings settings = FContext.Database.Settings();
  StartWriter();
  FActiveThreads = ACount;
  for (int i = 0; i < ACount; ++i)
    TActiveThread::StartNew<TCSIParseThread>(
        FUpdateList, *FDbaseData, FCSIDirectory, settings, FDebug, fallback,
        [this](TActiveThread* AThread) { OnReadingThreadDone(AThread); });
}

}  // namespace orv
