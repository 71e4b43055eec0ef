// TBufferAverage: the moving average of the last n values fed to it.
#pragma once

#include <vector>

namespace orv {

class TBufferAverage {
 public:
  // A capacity below 1 counts as 1.
  explicit TBufferAverage(int ACapacity);

  // Empty, sum 0, buffer zeroed.
  void Clear();

  // Adds AValue and answers the average in AAverage: over the last Capacity
  // values once the buffer is filled (the result is then true), over all
  // values so far before that.
  bool Add(double& AAverage, double AValue) {
    FSum = FSum - FBuffer[FPos] + AValue;
    FBuffer[FPos] = AValue;
    if (++FPos == FCount) {
      FInitialized = true;
      FPos = 0;
    }
    AAverage = FInitialized ? FSum / FCount : FSum / FPos;
    return FInitialized;
  }

  int Capacity() const { return FCount; }

 private:
  bool FInitialized = false;
  int FCount;
  int FPos = 0;
  double FSum = 0;
  std::vector<double> FBuffer;
};

}  // namespace orv
