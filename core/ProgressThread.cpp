/*
 * Passes a worker's progress to an optional label and progress bar. Each call returns at once when
 * its control is null; otherwise it runs the update through Synchronize.
 */
#include "core/ProgressThread.h"

namespace orv {

TProgressThread::TProgressThread(TNotifyEvent AOnTerminate, std::shared_ptr<IUiLabel> AMessage,
                                 std::shared_ptr<IUiProgressBar> AProgress)
    : TActiveThread(std::move(AOnTerminate)),
      FLabel(std::move(AMessage)),
      FProgress(std::move(AProgress)) {}

void TProgressThread::ProgressMax(int AMax) {
  if (!FProgress) return;
  Synchronize([this, AMax] {
    FProgress->SetMax(AMax);
    FProgress->SetValue(0);
  });
}

void TProgressThread::UpdateProgress() {
  if (!FProgress) return;
  // Reads the value on the user-interface thread, so each call adds exactly one.
  Synchronize([this] { FProgress->SetValue(FProgress->Value() + 1); });
}

void TProgressThread::SendMessage(const std::string& AText) {
  if (!FLabel) return;
  // Capturing AText by reference holds only because Synchronize waits until the lambda has run.
  Synchronize([this, &AText] { FLabel->SetText(AText); });
}

void TProgressThread::HideProgress() {
  if (!FProgress) return;
  Synchronize([this] { FProgress->Hide(); });
}

}  // namespace orv
