// The plain blocking download of small text files (date stamps, catalogue files).
#pragma once

#include <string>

namespace orv {

class TNetFile {
 public:
  // The response body of a GET of AURL, or an empty text on any failure
  // (transport error or a status outside 200 ... 299).
  static std::string Download(const std::string& AURL);
};

}  // namespace orv
