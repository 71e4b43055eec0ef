// The three Yahoo documents of one symbol, in the order they are requested.
#pragma once

namespace orv {

enum THistoryEvent : int { yeHistory = 0, yeDividend = 1, yeSplit = 2 };

// The "events" value of the download address: "history", "div", "split";
// empty for any other value.
inline const char* HistoryEventName(THistoryEvent AEvent) {
  switch (AEvent) {
    case yeHistory:
      return "history";
    case yeDividend:
      return "div";
    case yeSplit:
      return "split";
  }
  return "";
}

}  // namespace orv
