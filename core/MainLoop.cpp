/*
 * Runs posted calls on the thread that built the loop. Queue appends to a locked deque and wakes
 * any waiter, and ProcessPending drains it one call at a time outside the lock. RunUntil
 * alternates draining with short waits, and Synchronize blocks its caller on a promise until the
 * owner has run the call.
 */
#include "core/MainLoop.h"

#include <future>

#include "core/SyncQueue.h"

namespace orv {

TMainLoop::TMainLoop() : FOwner(std::this_thread::get_id()), FInstalled(true) { SetUiBridge(this); }

// Leaves FInstalled false, so the destructor neither uninstalls a bridge nor drains the queue.
TMainLoop::TMainLoop(std::chrono::milliseconds APoll)
    : FOwner(std::this_thread::get_id()), FPoll(APoll) {}

TMainLoop::~TMainLoop() {
  if (!FInstalled) return;
  SetUiBridge(nullptr);
  ProcessPending();
}

void TMainLoop::Synchronize(const std::function<void()>& Fn) {
  if (IsUiThread()) {
    Fn();
    return;
  }
  std::promise<void> done;
  // Capturing by reference works only because this thread waits on done until the call has run.
  Queue([&] {
    Fn();
    done.set_value();
  });
  done.get_future().wait();
}

void TMainLoop::Queue(std::function<void()> Fn) {
  // Notified under the lock: the owner may destroy the loop as soon as it
  // has taken the last item.
  std::lock_guard<std::mutex> guard(FLock);
  FQueue.push_back(std::move(Fn));
  FWake.notify_all();
}

bool TMainLoop::IsUiThread() const { return std::this_thread::get_id() == FOwner; }

int TMainLoop::ProcessPending() {
  int ran = 0;
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard<std::mutex> guard(FLock);
      if (FQueue.empty()) break;
      next = std::move(FQueue.front());
      FQueue.pop_front();
    }
    // Runs with the lock released, so a call may Queue more work; that work is taken in the same
    // drain.
    next();
    ++ran;
  }
  SyncQueue().CheckSynchronize();
  return ran;
}

bool TMainLoop::RunUntil(const std::function<bool()>& APredicate,
                         std::chrono::milliseconds ATimeout) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    ProcessPending();
    if (APredicate()) return true;
    if (ATimeout != std::chrono::milliseconds::max() &&
        std::chrono::steady_clock::now() - start >= ATimeout)
      return APredicate();
    std::unique_lock<std::mutex> lock(FLock);
    // Short waits: the predicate may turn true without any posted call.
    FWake.wait_for(lock, FPoll, [this] { return !FQueue.empty(); });
  }
}

}  // namespace orv
