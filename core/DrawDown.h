// TDrawDown: the running maximum drawdown of a series, relative to its peak
// or measured against a fixed amount.
#pragma once

namespace orv {

class TDrawDown {
 public:
  // Relative mode, all values 0.
  TDrawDown() = default;
  virtual ~TDrawDown() = default;

  // Relative mode: each trough is measured against its own peak.
  void InitRelative(double AStartValue);
  // Absolute mode: each loss is measured against AAbsoluteValue (1 when that
  // is 0), e.g. the fixed capital of a constant-investment curve.
  void InitAbsolute(double AAbsoluteValue, double AStartValue);

  // Feeds the next value; answers the maximum drawdown so far in percent
  // (0 or negative).
  virtual double Max(double AValue);
  double Max() const { return fMaxDrawDown; }

  double Top() const { return fTop; }
  double Valley() const { return fValley; }

 private:
  double fValley = 0;
  double fTop = 0;
  double fMaxDrawDown = 0;
  double fAbsoluteValue = 0;
  bool FIsAbsolute = false;
};

}  // namespace orv
