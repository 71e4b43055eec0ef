/*
 * Hands a worker's call to the UI thread by two routes at once: a post through the UI bridge and
 * an entry in FPending that the UI thread drains in CheckSynchronize or WaitUntil. Run claims a
 * request under FMutex, so only the first route runs it. The worker blocks on FCond until Done and
 * then rethrows any captured exception. FGeneration lets WaitUntil notice signals and new calls it
 * missed.
 */
#include "core/SyncQueue.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "core/UiBridge.h"

namespace orv {

struct TSyncQueue::TRequest {
  std::function<void()> Fn;
  bool Claimed = false;  // guarded by FMutex
  bool Done = false;     // guarded by FMutex
  std::exception_ptr Error;
};

TSyncQueue& SyncQueue() {
  static TSyncQueue queue;
  return queue;
}

void TSyncQueue::Synchronize(const std::function<void()>& Fn) {
  if (UiBridge().IsUiThread()) {
    Fn();
    return;
  }
  auto request = std::make_shared<TRequest>();
  request->Fn = Fn;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FShutdown) return;
    FPending.push_back(request);
    ++FGeneration;
  }
  FCond.notify_all();  // a UI thread waiting in WaitUntil runs it
  // The lambda holds the shared pointer, so the request outlives this call if the post runs late.
  UiBridge().Queue([this, request] { Run(request); });
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(FMutex);
    // BeginShutdown also sets Done, which releases this wait with Fn unrun.
    FCond.wait(lock, [&] { return request->Done; });
    // Taken out so that the exception lives and dies on this thread only.
    error = std::move(request->Error);
  }
  if (error) std::rethrow_exception(error);
}

void TSyncQueue::Run(const std::shared_ptr<TRequest>& ARequest) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (ARequest->Claimed) return;
    ARequest->Claimed = true;
    // Removing the request keeps CheckSynchronize from picking it up again.
    FPending.erase(std::remove(FPending.begin(), FPending.end(), ARequest), FPending.end());
  }
  std::exception_ptr error;
  try {
    // Runs outside FMutex, so Fn may take other locks or call Signal.
    ARequest->Fn();
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(FMutex);
    ARequest->Error = std::move(error);
    ARequest->Done = true;
  }
  FCond.notify_all();
}

void TSyncQueue::CheckSynchronize() {
  if (!UiBridge().IsUiThread()) return;
  for (;;) {
    std::shared_ptr<TRequest> next;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      if (FPending.empty()) return;
      next = FPending.front();
    }
    Run(next);
  }
}

bool TSyncQueue::WaitUntil(const std::function<bool()>& APredicate,
                           std::chrono::milliseconds ATimeout) {
  using Clock = std::chrono::steady_clock;
  const bool forever = ATimeout == std::chrono::milliseconds::max();
  const auto deadline = forever ? Clock::time_point::max() : Clock::now() + ATimeout;
  const bool ui = UiBridge().IsUiThread();
  for (;;) {
    if (ui) CheckSynchronize();
    std::uint64_t generation = 0;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      // Taken before the predicate, so a Signal between the predicate and the wait is not lost.
      generation = FGeneration;
    }
    // Evaluated without our mutex: the predicate may take other locks.
    if (APredicate()) return true;
    std::unique_lock<std::mutex> lock(FMutex);
    // The UI thread also wakes for new pending calls, so that it can run them.
    auto woken = [&] { return FGeneration != generation || (ui && !FPending.empty()); };
    if (forever) {
      FCond.wait(lock, woken);
    } else if (!FCond.wait_until(lock, deadline, woken)) {
      lock.unlock();
      return APredicate();
    }
  }
}

void TSyncQueue::Signal() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    ++FGeneration;
  }
  FCond.notify_all();
}

void TSyncQueue::BeginShutdown() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FShutdown = true;
    // Posted callbacks that arrive later find their request claimed and return.
    for (auto& request : FPending) request->Claimed = request->Done = true;
    FPending.clear();
    ++FGeneration;
  }
  FCond.notify_all();
}

void TSyncQueue::EndShutdown() {
  std::lock_guard<std::mutex> lock(FMutex);
  FShutdown = false;
}

}  // namespace orv
