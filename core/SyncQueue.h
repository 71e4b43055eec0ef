// TSyncQueue: the synchronous calls of worker threads into the user-interface
// thread.
//
// A call is posted through the UI bridge and also kept here, so that the UI
// thread, while it waits for workers to end (killing threads, closing the
// program), can run the calls those workers wait on instead of deadlocking.
// Whichever runs a call first runs it; it never runs twice.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace orv {

class TSyncQueue {
 public:
  // Runs Fn on the user-interface thread and waits for it; an exception of Fn
  // is raised again in the caller. On the UI thread Fn runs at once. After
  // shutdown began, Fn is skipped.
  void Synchronize(const std::function<void()>& Fn);
  // On the UI thread: runs every call that waits. Elsewhere: nothing.
  void CheckSynchronize();
  // Waits until APredicate holds or ATimeout passed (answers APredicate()).
  // On the UI thread it runs waiting calls meanwhile. Whoever changes what
  // APredicate reads calls Signal afterwards.
  bool WaitUntil(const std::function<bool()>& APredicate,
                 std::chrono::milliseconds ATimeout = std::chrono::milliseconds::max());
  void Signal();
  // From now on calls are skipped and waiting ones released unrun: the UI
  // side is being torn down.
  void BeginShutdown();
  void EndShutdown();  // for tests that shut down more than once

 private:
  struct TRequest;
  void Run(const std::shared_ptr<TRequest>& ARequest);

  std::mutex FMutex;
  std::condition_variable FCond;
  std::deque<std::shared_ptr<TRequest>> FPending;
  std::uint64_t FGeneration = 0;  // changes on every Signal and every new call
  bool FShutdown = false;
};

// The process-wide queue.
TSyncQueue& SyncQueue();

}  // namespace orv
