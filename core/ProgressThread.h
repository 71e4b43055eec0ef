// TProgressThread: a worker that shows its progress in a label and a progress
// bar of the user interface (either may be missing).
#pragma once

#include <memory>
#include <string>

#include "core/ActiveThread.h"
#include "core/UiControls.h"

namespace orv {

class TProgressThread : public TActiveThread {
 public:
  TProgressThread(TNotifyEvent AOnTerminate, std::shared_ptr<IUiLabel> AMessage,
                  std::shared_ptr<IUiProgressBar> AProgress);

  // Each runs synchronously on the user-interface thread and does nothing
  // when its control is missing.
  void ProgressMax(int AMax);  // maximum AMax, value 0
  void UpdateProgress();       // value + 1
  void SendMessage(const std::string& AText);
  void HideProgress();

 protected:
  std::shared_ptr<IUiLabel> FLabel;
  std::shared_ptr<IUiProgressBar> FProgress;
};

}  // namespace orv
