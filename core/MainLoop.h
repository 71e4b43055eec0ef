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
  // after every call and at least every poll interval, 20 ms) or ATimeout
  // has passed; answers APredicate().
  bool RunUntil(const std::function<bool()>& APredicate,
                std::chrono::milliseconds ATimeout = std::chrono::milliseconds::max());
  // On the owner thread: runs the posted work; answers how many calls ran.
  int ProcessPending();

 protected:
  // A loop that does not install itself (its owner decides where it serves)
  // and checks RunUntil's predicate every APoll.
  explicit TMainLoop(std::chrono::milliseconds APoll);

 private:
  std::thread::id FOwner;
  bool FInstalled = false;
  std::chrono::milliseconds FPoll{20};
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FQueue;
};

}  // namespace orv
