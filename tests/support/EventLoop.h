// A minimal event loop standing in for the user-interface thread in tests
// and benchmarks: the program's own loop for windowless programs, not
// installed as the bridge (TTestUiBridge does that) and quick to notice a
// predicate that turns true without any queued call.
#pragma once

#include <chrono>
#include <functional>

#include "core/MainLoop.h"

namespace orvtest {

class TTestEventLoop : public orv::TMainLoop {
 public:
  TTestEventLoop() : TMainLoop(std::chrono::milliseconds(2)) {}

  bool PumpUntil(const std::function<bool()>& APredicate,
                 std::chrono::milliseconds ATimeout = std::chrono::seconds(10)) {
    return RunUntil(APredicate, ATimeout);
  }
  // Runs queued work for ADuration.
  void RunFor(std::chrono::milliseconds ADuration) {
    RunUntil([] { return false; }, ADuration);
  }
};

}  // namespace orvtest
