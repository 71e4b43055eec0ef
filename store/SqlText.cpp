/*
 * Expands a statement template by putting the parts, in order, in place of each "%s" or "%d"
 * marker, and throws when markers and parts differ in number.
 */
#include "store/SqlText.h"

#include <stdexcept>

namespace orv {

std::string SqlText(std::string_view AFormat, std::initializer_list<TSqlPart> AParts) {
  std::string out;
  out.reserve(AFormat.size() + 32);
  auto part = AParts.begin();
  for (std::size_t i = 0; i < AFormat.size(); ++i) {
    // Any other '%' (a trailing one, "%%", "%x") is copied as it is. "%s" and "%d" are treated
    // alike; neither checks what kind of part it takes.
    if (AFormat[i] == '%' && i + 1 < AFormat.size() &&
        (AFormat[i + 1] == 's' || AFormat[i + 1] == 'd')) {
      if (part == AParts.end()) throw std::logic_error("SqlText: too few parts");
      out += part->Text();
      ++part;
      ++i;
    } else {
      out += AFormat[i];
    }
  }
  if (part != AParts.end()) throw std::logic_error("SqlText: too many parts");
  return out;
}

}  // namespace orv
