// TUiTimer: a timer whose event runs on the user-interface thread (through
// the UI bridge), for the library layers that cannot use the GUI's timers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace orv {

class TUiTimer {
 public:
  using TEvent = std::function<void()>;

  explicit TUiTimer(TEvent AOnTimer = {});
  // Stops the timer; an event already posted does not run any more.
  ~TUiTimer();
  TUiTimer(const TUiTimer&) = delete;
  TUiTimer& operator=(const TUiTimer&) = delete;

  void SetOnTimer(TEvent AOnTimer);
  // (Re)starts with AIntervalMs; the event repeats every interval until Stop.
  void Start(int AIntervalMs);
  void Stop();
  bool Enabled() const;

 private:
  struct TState;
  void Run();

  std::shared_ptr<TState> FState;
  std::thread FThread;
};

}  // namespace orv
