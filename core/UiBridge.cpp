/*
 * Holds the process-wide bridge pointer, which starts at the direct bridge.
 */
#include "core/UiBridge.h"

#include <atomic>

namespace orv {

namespace {
TDirectUiBridge gDirectBridge;
std::atomic<IUiBridge*> gBridge{&gDirectBridge};
}  // namespace

IUiBridge& UiBridge() { return *gBridge.load(std::memory_order_acquire); }

void SetUiBridge(IUiBridge* ABridge) {
  // Null falls back to the direct bridge, so UiBridge never dereferences null.
  gBridge.store(ABridge ? ABridge : &gDirectBridge, std::memory_order_release);
}

}  // namespace orv
