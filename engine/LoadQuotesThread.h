// TLoadQuotesThread: runs TQuotesManager::Load on a worker thread, with the
// messages shown in a label and one progress step per progress call.
#pragma once

#include "core/ProgressThread.h"

namespace orv {

class TQuotesManager;

class TLoadQuotesThread : public TProgressThread {
 public:
  // AQuotes must outlive the thread; the caller keeps every other reader
  // away from it until AOnTerminate has run.
  TLoadQuotesThread(TQuotesManager& AQuotes, TNotifyEvent AOnTerminate,
                    std::shared_ptr<IUiLabel> AMessage, std::shared_ptr<IUiProgressBar> AProgress);

 protected:
  void Execute() override;

 private:
  TQuotesManager& FQuotes;
};

}  // namespace orv
