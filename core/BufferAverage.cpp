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

bool TBufferAverage::Add(double& AAverage, double AValue) {
  FSum = FSum - FBuffer[FPos] + AValue;
  FBuffer[FPos] = AValue;
  if (++FPos == FCount) {
    FInitialized = true;
    FPos = 0;
  }
  AAverage = FInitialized ? FSum / FCount : FSum / FPos;
  return FInitialized;
}

}  // namespace orv
