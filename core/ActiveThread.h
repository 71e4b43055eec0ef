// TActiveThread: the base of every background task. It registers itself in
// the global TActiveThreadList, reports its end to the user-interface thread
// and frees itself when it ends.
//
// Lifetime: create with new and call Start (or StartNew). Until Start the
// creator owns the object and may delete it. Start registers the thread; from
// then on the object belongs to itself: do not touch the pointer after the
// thread may have ended; stop it through TActiveThreadList (Kill, KillAll,
// TerminateAll), which checks under its lock that the thread is still there.
// Destroying a thread (Kill) terminates it and waits until it has ended.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace orv {

class TActiveThreadList;
class TActiveThread;

// An end or done event; the sender is valid only during the call.
using TNotifyEvent = std::function<void(TActiveThread* Sender)>;

class TActiveThread {
 public:
  // AOnTerminate runs on the user-interface thread once Execute has ended.
  explicit TActiveThread(TNotifyEvent AOnTerminate = {});
  TActiveThread(const TActiveThread&) = delete;
  TActiveThread& operator=(const TActiveThread&) = delete;
  // Only for a thread that was never started; started ones free themselves.
  // Deleting a running thread directly ends the program with a message.
  virtual ~TActiveThread();

  // Constructs a T with new and starts it; the answer may dangle once it ended.
  template <typename T, typename... Args>
  static T* StartNew(Args&&... AArgs) {
    T* thread = new T(std::forward<Args>(AArgs)...);
    thread->Start();
    return thread;
  }

  // Registers the thread and runs Execute on a new thread; a second call does nothing.
  void Start();
  // Asks Execute to end (it polls Terminated); does not wait.
  void Terminate();
  bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
  // The exception that ended Execute, if any (for the end event).
  std::exception_ptr FatalException() const { return FFatalException; }
  // Its message, for the end event to pass on; empty when Execute ended normally.
  std::string FatalMessage() const { return ExceptionMessage(FFatalException); }
  // The what() of an exception, "unknown error" for one that is no
  // std::exception; empty for none.
  static std::string ExceptionMessage(std::exception_ptr AException);

 protected:
  virtual void Execute() = 0;
  // Called by Terminate, on the terminating thread (wakes a sleeping Execute).
  virtual void TerminatedSet() {}
  // Runs Fn on the user-interface thread and waits for it.
  static void Synchronize(const std::function<void()>& Fn);
  // Posts Fn to the user-interface thread without waiting.
  static void Queue(std::function<void()> Fn);
  // Ends the program with a message when the thread still runs; called by
  // destructors before members the running thread waits on are destroyed.
  void StopIfDeletedRunning() const;

 private:
  friend class TActiveThreadList;
  enum TOwner : int { toNobody, toSelf, toKiller };

  void ThreadProc();
  // Claims the destruction for a killer; false when the thread freeing itself.
  bool ClaimForKill();
  // Waits until the thread function has finished with this object, then joins.
  void WaitEnded();

  TNotifyEvent FOnTerminate;
  std::thread FThread;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FEnded{false};
  std::atomic<int> FOwner{toNobody};
  bool FRegistered = false;  // written under the list's lock
  std::exception_ptr FFatalException;
};

// Test hook: throws std::runtime_error("test failure in <APoint>") when the
// environment variable ORVANDEL_TEST_WORKER_FAIL holds APoint, so tests (and
// the command line in tests) can make one kind of worker fail. Read once per
// call; workers call it where a real failure could occur.
void WorkerFailurePoint(std::string_view APoint);

}  // namespace orv
