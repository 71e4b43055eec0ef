/*
 * Acts as the process-wide UI bridge during tests. Calls queued from any thread wait in FQueue
 * until the thread that built the object runs them through ProcessPending or PumpUntil.
 */
#include "support/TestUiBridge.h"

namespace orvtest {

TTestUiBridge::TTestUiBridge() : FUiThread(std::this_thread::get_id()) { orv::SetUiBridge(this); }

TTestUiBridge::~TTestUiBridge() {
  orv::SetUiBridge(nullptr);
  ProcessPending();
}

void TTestUiBridge::Synchronize(const std::function<void()>& Fn) {
  // Off the UI thread, the caller blocks until the UI thread pumps the queue and runs Fn.
  if (IsUiThread()) {
    Fn();
    return;
  }
  std::mutex doneLock;
  std::condition_variable doneCond;
  bool done = false;
  Queue([&] {
    Fn();
    std::lock_guard<std::mutex> lock(doneLock);
    done = true;
    doneCond.notify_all();
  });
  std::unique_lock<std::mutex> lock(doneLock);
  doneCond.wait(lock, [&] { return done; });
}

void TTestUiBridge::Queue(std::function<void()> Fn) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FQueue.push_back(std::move(Fn));
  }
  FCond.notify_all();
}

int TTestUiBridge::ProcessPending() {
  int ran = 0;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      if (FQueue.empty()) return ran;
      // Each call runs outside the lock so it can queue further calls, which this same loop then
      // runs.
      fn = std::move(FQueue.front());
      FQueue.pop_front();
    }
    fn();
    ++ran;
  }
}

bool TTestUiBridge::PumpUntil(const std::function<bool()>& APredicate,
                              std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  for (;;) {
    ProcessPending();
    if (APredicate()) return true;
    // One last predicate check at the deadline catches a change made while waiting.
    if (std::chrono::steady_clock::now() >= deadline) return APredicate();
    // Short waits: the predicate may turn true without any queued call.
    std::unique_lock<std::mutex> lock(FMutex);
    FCond.wait_for(lock, std::chrono::milliseconds(2), [this] { return !FQueue.empty(); });
  }
}

}  // namespace orvtest
