// A user-interface bridge for tests: the thread that creates it is the UI
// thread, and queued calls run only when the test pumps them. Installed for
// its lifetime.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/UiBridge.h"

namespace orvtest {

class TTestUiBridge : public orv::IUiBridge {
public:
  TTestUiBridge();
  ~TTestUiBridge() override;

  void Synchronize(const std::function<void()>& Fn) override;
  void Queue(std::function<void()> Fn) override;
  bool IsUiThread() const override { return std::this_thread::get_id() == FUiThread; }

  // On the UI thread: runs the queued calls; answers how many ran.
  int ProcessPending();
  // Pumps queued calls until APredicate holds or ATimeout passed.
  bool PumpUntil(const std::function<bool()>& APredicate,
                 std::chrono::milliseconds ATimeout = std::chrono::seconds(10));

private:
  std::thread::id FUiThread;
  std::mutex FMutex;
  std::condition_variable FCond;
  std::deque<std::function<void()>> FQueue;
};

}  // namespace orvtest
