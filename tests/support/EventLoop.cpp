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
  FWake.notify_one();
}

bool TTestEventLoop::IsUiThread() const { return std::this_thread::get_id() == FOwner; }

bool TTestEventLoop::RunUntil(const std::function<bool()>& APredicate,
                              std::chrono::milliseconds ATimeout) {
  auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (!APredicate()) {
    std::function<void()> next;
    {
      std::unique_lock<std::mutex> lock(FLock);
      if (!FWake.wait_until(lock, deadline, [this] { return !FQueue.empty(); })) break;
      next = std::move(FQueue.front());
      FQueue.pop_front();
    }
    next();
  }
  return APredicate();
}

void TTestEventLoop::RunFor(std::chrono::milliseconds ADuration) {
  RunUntil([] { return false; }, ADuration);
}

}  // namespace orvtest
