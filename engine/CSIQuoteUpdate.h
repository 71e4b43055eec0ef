// TCSIQuoteUpdate: the collection from the CSI data folder, read by two
// threads working through the shared symbol list.
#pragma once

#include "engine/QuoteUpdate.h"

namespace orv {

class TCSIQuoteUpdate : public TCustomQuoteUpdate {
 public:
  TCSIQuoteUpdate(const TQuoteUpdateContext& AContext, TOnQuoteUpdateDone AOnQuoteUpdateDone,
                  std::shared_ptr<IUiLabel> AMessage = {},
                  std::shared_ptr<IUiProgressBar> AProgress = {});
  ~TCSIQuoteUpdate() override;

  void Abort() override;

 protected:
  void Run() override;
  void RunSymbol() override;

 private:
  void StartThreads(int ACount);
  void OnProgressTimer();
  void OnCSIThreadDone(TActiveThread* AThread);

  TUiTimer FProgressTimer;
};

}  // namespace orv
