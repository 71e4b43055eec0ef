// TLinesBackward: the lines of a text from the last to the first, the same
// lines SplitLines gives, without building a list. Price files are read
// newest line first.
#pragma once

#include <string.h>

#include <string_view>

namespace orv {

class TLinesBackward {
 public:
  explicit TLinesBackward(std::string_view AText)
      : FBegin(AText.data()), FEnd(AText.data() + AText.size()), FDone(AText.empty()) {
    // A final line feed does not open another line.
    if (!FDone && FEnd[-1] == '\n') --FEnd;
  }

  bool Next(std::string_view& ALine) {
    if (FDone) return false;
    const char* lf =
        static_cast<const char*>(::memrchr(FBegin, '\n', static_cast<size_t>(FEnd - FBegin)));
    const char* start = lf ? lf + 1 : FBegin;
    const char* stop = (FEnd > start && FEnd[-1] == '\r') ? FEnd - 1 : FEnd;
    ALine = std::string_view(start, static_cast<size_t>(stop - start));
    if (lf)
      FEnd = lf;
    else
      FDone = true;
    return true;
  }

  // True when the text has at least two lines.
  static bool HasTwoLines(std::string_view AText) {
    return AText.size() > 1 &&
           AText.substr(0, AText.size() - 1).find('\n') != std::string_view::npos;
  }

 private:
  const char* FBegin;
  const char* FEnd;
  bool FDone;
};

}  // namespace orv
