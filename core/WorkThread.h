// TWorkThread: a worker that sleeps until it is woken, does one piece of Work,
// reports it done on the user-interface thread and sleeps again.
#pragma once

#include <condition_variable>
#include <mutex>

#include "core/ActiveThread.h"

namespace orv {

class TWorkThread : public TActiveThread {
 public:
  // AOnWorkDone runs on the user-interface thread after each Work.
  explicit TWorkThread(TNotifyEvent AOnWorkDone = {}, TNotifyEvent AOnTerminate = {});
  // A running work thread must be stopped through the thread list: deleting
  // it directly ends the program with a message (its event would otherwise
  // be destroyed under the sleeping thread).
  ~TWorkThread() override { StopIfDeletedRunning(); }

  // Sets the event: one Work follows (several wake-ups before it wakes count once).
  void WakeUp();

 protected:
  virtual void Work() = 0;
  void Execute() final;
  // Terminating also sets the event, so a sleeping thread ends at once.
  void TerminatedSet() override { WakeUp(); }

 private:
  // An auto-reset event, initially not set.
  std::mutex FEventLock;
  std::condition_variable FEventCond;
  bool FEvent = false;
  TNotifyEvent FOnWorkDone;
};

}  // namespace orv
