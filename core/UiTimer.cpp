/*
 * Runs a repeating timer on its own background thread and posts each expiry to the user-interface
 * thread through the UI bridge. The thread and every posted closure share one TState through
 * shared_ptr, so a closure still queued after the timer is destroyed finds the state alive. Start,
 * Stop and the destructor each bump Generation under the lock and wake the thread. A posted
 * closure runs OnTimer only while the timer is enabled and Generation still equals the value
 * captured when it was posted, so ticks queued before a restart or stop are dropped.
 */
#include "core/UiTimer.h"

#include "core/UiBridge.h"

namespace orv {

// Shared with the posted events, which check on the UI thread that the
// timer still exists and was not restarted since they were posted.
struct TUiTimer::TState {
  std::mutex Lock;
  std::condition_variable Wake;
  bool Quit = false;
  bool Enabled = false;
  // Bumped by every Start, Stop and destruction; posted events compare it to drop ticks from an
  // earlier run.
  std::uint64_t Generation = 0;
  std::chrono::milliseconds Interval{0};
  // The next firing time, advanced from its previous value rather than from now, so a 100 ms timer
  // started at t aims at t+100, t+200 and so on even when a wake-up was late.
  std::chrono::steady_clock::time_point Due;
  TEvent OnTimer;
};

TUiTimer::TUiTimer(TEvent AOnTimer) : FState(std::make_shared<TState>()) {
  FState->OnTimer = std::move(AOnTimer);
  FThread = std::thread(&TUiTimer::Run, this);
}

TUiTimer::~TUiTimer() {
  {
    std::lock_guard<std::mutex> lock(FState->Lock);
    FState->Quit = true;
    FState->Enabled = false;
    ++FState->Generation;
  }
  FState->Wake.notify_all();
  // Join waits for Run to leave its loop; Run holds its own shared_ptr, so the state outlives this
  // object for closures still queued.
  FThread.join();
}

void TUiTimer::SetOnTimer(TEvent AOnTimer) {
  std::lock_guard<std::mutex> lock(FState->Lock);
  FState->OnTimer = std::move(AOnTimer);
}

void TUiTimer::Start(int AIntervalMs) {
  {
    std::lock_guard<std::mutex> lock(FState->Lock);
    FState->Enabled = true;
    ++FState->Generation;
    // Intervals below 1 ms are raised to 1, so Start(0) fires every millisecond and Due always
    // moves forward.
    FState->Interval = std::chrono::milliseconds(AIntervalMs < 1 ? 1 : AIntervalMs);
    FState->Due = std::chrono::steady_clock::now() + FState->Interval;
  }
  FState->Wake.notify_all();
}

void TUiTimer::Stop() {
  {
    std::lock_guard<std::mutex> lock(FState->Lock);
    FState->Enabled = false;
    ++FState->Generation;
  }
  FState->Wake.notify_all();
}

bool TUiTimer::Enabled() const {
  std::lock_guard<std::mutex> lock(FState->Lock);
  return FState->Enabled;
}

void TUiTimer::Run() {
  std::shared_ptr<TState> state = FState;
  std::unique_lock<std::mutex> lock(state->Lock);
  while (!state->Quit) {
    if (!state->Enabled) {
      state->Wake.wait(lock);
      continue;
    }
    // Any wake-up before Due, from Start, Stop, the destructor or a spurious one, restarts the
    // loop so Quit, Enabled and Due are read again.
    if (state->Wake.wait_until(lock, state->Due) != std::cv_status::timeout) continue;
    // A timeout can still race with a Stop, or with a restart that moved Due later, so both are
    // checked again.
    if (!state->Enabled || std::chrono::steady_clock::now() < state->Due) continue;
    const std::uint64_t generation = state->Generation;
    state->Due += state->Interval;
    // Unlocked while queueing because the posted closure takes this same lock.
    lock.unlock();
    UiBridge().Queue([state, generation] {
      TEvent event;
      {
        std::lock_guard<std::mutex> guard(state->Lock);
        // Drops the tick if Stop, a restart or the destructor ran since it was posted.
        if (!state->Enabled || state->Generation != generation) return;
        event = state->OnTimer;
      }
      // OnTimer is copied under the lock and called outside it, so the handler may call Start,
      // Stop or SetOnTimer without deadlocking.
      if (event) event();
    });
    lock.lock();
  }
}

}  // namespace orv
