// TMainLoop: the user-interface thread of a program without a window (the
// command-line tool, benchmarks): work posted from any thread runs on the
// thread that created the loop while that thread runs it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/UiBridge.h"

namespace orv {

class TMainLoop : public IUiBridge {
public:
  // Installs itself as the process-wide bridge until destroyed.
  TMainLoop();
  ~TMainLoop() override;
  TMainLoop(const TMainLoop&) = delete;
  TMainLoop& operator=(const TMainLoop&) = delete;

  void Synchronize(const std::function<void()>& Fn) override;
  void Queue(std::function<void()> Fn) override;
  bool IsUiThread() const override;

  // On the owner thread: runs posted work until APredicate holds (checked
  // after every call and at least every 20 ms) or ATimeout has passed.
  bool RunUntil(const std::function<bool()>& APredicate,
                std::chrono::milliseconds ATimeout = std::chrono::milliseconds::max());
  int ProcessPending();

private:
  std::thread::id FOwner;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FQueue;
};

}  // namespace orv
