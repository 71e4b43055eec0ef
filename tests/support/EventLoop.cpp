#include "support/EventLoop.h"

#include <future>

namespace orvtest {

TTestEventLoop::TTestEventLoop() : FOwner(std::this_thread::get_id()) {}

void TTestEventLoop::Synchronize(const std::function<void()>& Fn) {
  if (IsUiThread()) {
    Fn();
    return;
  }
  std::promise<void> done;
  Queue([&] {
    Fn();
    done.set_value();
  });
  done.get_future().wait();
}

void TTestEventLoop::Queue(std::function<void()> Fn) {
  // Notified under the lock: the owner may destroy the loop as soon as it
  // has taken the last item.
  std::lock_guard<std::mutex> guard(FLock);
  FQueue.push_back(std::move(Fn));
  FWake.notify_all();
}

bool TTestEventLoop::IsUiThread() const { return std::this_thread::get_id() == FOwner; }

int TTestEventLoop::ProcessPending() {
  int ran = 0;
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard<std::mutex> guard(FLock);
      if (FQueue.empty()) return ran;
      next = std::move(FQueue.front());
      FQueue.pop_front();
    }
    next();
    ++ran;
  }
}

bool TTestEventLoop::RunUntil(const std::function<bool()>& APredicate,
                              std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  for (;;) {
    ProcessPending();
    if (APredicate()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return APredicate();
    // Short waits: the predicate may turn true without any queued call.
    std::unique_lock<std::mutex> lock(FLock);
    FWake.wait_for(lock, std::chrono::milliseconds(2), [this] { return !FQueue.empty(); });
  }
}

void TTestEventLoop::RunFor(std::chrono::milliseconds ADuration) {
  RunUntil([] { return false; }, ADuration);
}

}  // namespace orvtest
