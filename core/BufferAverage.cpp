/*
 * Starts and resets the ring zeroed, because Add subtracts the slot it overwrites from the running
 * sum.
 */
#include "core/BufferAverage.h"

#include <algorithm>

namespace orv {

TBufferAverage::TBufferAverage(int ACapacity)
    : FCount(std::max(ACapacity, 1)), FBuffer(static_cast<std::size_t>(FCount), 0.0) {}

void TBufferAverage::Clear() {
  FInitialized = false;
  FPos = 0;
  FSum = 0;
  std::fill(FBuffer.begin(), FBuffer.end(), 0.0);
}

}  // namespace orv
