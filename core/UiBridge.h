// The only way background work reaches the user-interface thread.
//
// The library layers never see Qt. The GUI installs a bridge that runs work on
// its event loop (blocking-queued for Synchronize, queued for Queue); the CLI
// and tests use the direct bridge or one of their own.
#pragma once

#include <functional>

namespace orv {

class IUiBridge {
 public:
  virtual ~IUiBridge() = default;
  // Runs Fn on the user-interface thread and waits until it has run.
  virtual void Synchronize(const std::function<void()>& Fn) = 0;
  // Posts Fn to run on the user-interface thread later; returns at once.
  virtual void Queue(std::function<void()> Fn) = 0;
  // True when called on the user-interface thread.
  virtual bool IsUiThread() const = 0;
};

// Runs everything at once on the calling thread: for programs without a UI loop.
class TDirectUiBridge : public IUiBridge {
 public:
  void Synchronize(const std::function<void()>& Fn) override { Fn(); }
  void Queue(std::function<void()> Fn) override { Fn(); }
  bool IsUiThread() const override { return true; }
};

// The process-wide bridge (the direct one until a program installs its own).
IUiBridge& UiBridge();
// Installs ABridge (not owned); nullptr restores the direct bridge.
void SetUiBridge(IUiBridge* ABridge);

}  // namespace orv
