/*
 * Runs Work once per wake-up on the worker thread and reports each finished Work to the
 * user-interface thread; WakeUp and termination set the same auto-reset flag.
 */
#include "core/WorkThread.h"

namespace orv {

TWorkThread::TWorkThread(TNotifyEvent AOnWorkDone, TNotifyEvent AOnTerminate)
    : TActiveThread(std::move(AOnTerminate)), FOnWorkDone(std::move(AOnWorkDone)) {}

void TWorkThread::WakeUp() {
  {
    std::lock_guard<std::mutex> lock(FEventLock);
    FEvent = true;
  }
  FEventCond.notify_one();
}

void TWorkThread::Execute() {
  while (!Terminated()) {
    {
      std::unique_lock<std::mutex> lock(FEventLock);
      FEventCond.wait(lock, [this] { return FEvent; });
      FEvent = false;  // auto-reset
    }
    // Termination also sets the event, so this check stops a final Work from running.
    if (Terminated()) break;
    Work();
    if (FOnWorkDone) Synchronize([this] { FOnWorkDone(this); });
  }
}

}  // namespace orv
