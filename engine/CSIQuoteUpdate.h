// TCSIQuoteUpdate: the collection from the CSI data folder, read by threads
// working through the shared symbol list.
#pragma once

#include "engine/QuoteUpdate.h"

namespace orv {

class TCSIQuoteUpdate : public TFolderQuoteUpdate {
 public:
  TCSIQuoteUpdate(const TQuoteUpdateContext& AContext, TOnQuoteUpdateDone AOnQuoteUpdateDone,
                  std::shared_ptr<IUiLabel> AMessage = {},
                  std::shared_ptr<IUiProgressBar> AProgress = {});
  ~TCSIQuoteUpdate() override;

 protected:
  void RunSymbol() override;
  void StartReadingThread(const TQuoteFallback& AFallback, const TFSettings& ASettings) override;
};

}  // namespace orv
