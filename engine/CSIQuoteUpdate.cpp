/*
 * Runs a quote update from CSI data folders through the TFolderQuoteUpdate base. Each symbol run
 * starts a single reading thread. That thread parses the update list from the configured CSI
 * directory and reports back through OnReadingThreadDone.
 */
#include "engine/CSIQuoteUpdate.h"

#include "core/ActiveThread.h"
#include "core/MyIniFile.h"
#include "engine/Quotes.h"
#include "store/PMDatabase.h"

namespace orv {

TCSIQuoteUpdate::TCSIQuoteUpdate(const TQuoteUpdateContext& AContext,
                                 TOnQuoteUpdateDone AOnQuoteUpdateDone,
                                 std::shared_ptr<IUiLabel> AMessage,
                                 std::shared_ptr<IUiProgressBar> AProgress)
    : TFolderQuoteUpdate(AContext, std::move(AOnQuoteUpdateDone), std::move(AMessage),
                         std::move(AProgress), "CSI update") {}

TCSIQuoteUpdate::~TCSIQuoteUpdate() = default;

void TCSIQuoteUpdate::RunSymbol() { StartThreads(1); }

void TCSIQuoteUpdate::StartReadingThread(const TQuoteFallback& AFallback,
                                         const TFSettings& ASettings) {
  // The directory is read from the ini file only on first use, then kept for later runs.
  if (FCSIDirectory.empty()) FCSIDirectory = TMyIniFile::GetCSIDirectories().Data;
  // The completion callback captures this, so the object must outlive the thread.
  TActiveThread::StartNew<TCSIParseThread>(
      FUpdateList, *FDbaseData, FCSIDirectory, ASettings, FDebug, AFallback,
      [this](TActiveThread* AThread) { OnReadingThreadDone(AThread); });
}

}  // namespace orv
