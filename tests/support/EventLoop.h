// A minimal event loop standing in for the user-interface thread in tests
// and benchmarks: work queued from any thread runs on the thread that owns
// the loop (the one that created it), when that thread pumps it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/UiBridge.h"

namespace orvtest {

class TTestEventLoop : public orv::IUiBridge {
 public:
  TTestEventLoop();

  void Synchronize(const std::function<void()>& Fn) override;
  void Queue(std::function<void()> Fn) override;
  bool IsUiThread() const override;

  // On the owner thread: runs the queued calls; answers how many ran.
  int ProcessPending();
  // Runs queued work on the calling thread until APredicate holds or ATimeout
  // has passed; answers APredicate(). The predicate may also turn true
  // without any queued call.
  bool RunUntil(const std::function<bool()>& APredicate, std::chrono::milliseconds ATimeout);
  bool PumpUntil(const std::function<bool()>& APredicate,
                 std::chrono::milliseconds ATimeout = std::chrono::seconds(10)) {
    return RunUntil(APredicate, ATimeout);
  }
  // Runs queued work for ADuration.
  void RunFor(std::chrono::milliseconds ADuration);

 private:
  std::thread::id FOwner;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FQueue;
};

}  // namespace orvtest
