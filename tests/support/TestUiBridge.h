// The test event loop installed as the process-wide user-interface bridge for
// its lifetime: the creating thread is the UI thread, and queued calls run
// only when the test pumps them.
#pragma once

#include "support/EventLoop.h"

namespace orvtest {

class TTestUiBridge : public TTestEventLoop {
 public:
  TTestUiBridge() { orv::SetUiBridge(this); }
  ~TTestUiBridge() override {
    orv::SetUiBridge(nullptr);
    ProcessPending();
  }
};

}  // namespace orvtest
