// The two controls a progress thread reports to, seen from the library layers:
// the GUI wraps its label and progress bar in these; every call arrives on
// the user-interface thread.
#pragma once

#include <string>

namespace orv {

class IUiLabel {
 public:
  virtual ~IUiLabel() = default;
  virtual void SetText(const std::string& AText) = 0;
};

class IUiProgressBar {
 public:
  virtual ~IUiProgressBar() = default;
  virtual void SetMax(int AMax) = 0;
  virtual int Value() const = 0;
  virtual void SetValue(int AValue) = 0;
  virtual void Hide() = 0;
};

}  // namespace orv
