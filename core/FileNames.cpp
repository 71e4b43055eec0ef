/*
 * Turns user text into a single path component: SafeFileName maps each byte alone to itself or
 * '#', and PathInFolder joins that result to a folder.
 */
#include "core/FileNames.h"

namespace orv {

std::string SafeFileName(std::string_view AName) {
  std::string out;
  out.reserve(AName.size());
  bool leading = true;
  for (char ch : AName) {
    const unsigned char c = static_cast<unsigned char>(ch);
    bool bad = c < 0x20 || c == 0x7F;
    switch (ch) {
      case '/':
      case '\\':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        bad = true;
        break;
      case '.':
        bad = bad || leading;
        break;
      default:
        break;
    }
    out += bad ? '#' : ch;
    // Only a non-dot character ends the leading run, so "..x" becomes "##x" while "a.b" keeps its
    // dot.
    if (ch != '.') leading = false;
  }
  if (out.empty()) out.push_back('#');
  return out;
}

std::filesystem::path PathInFolder(const std::filesystem::path& AFolder, std::string_view AName) {
  return AFolder / SafeFileName(AName);
}

}  // namespace orv
