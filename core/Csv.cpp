/*
 * Quotes a field only when needed: a"b becomes "a""b", while plain text passes unchanged.
 */
#include "core/Csv.h"

namespace orv {

std::string CsvField(const std::string& AText) {
  if (AText.find_first_of(",\"\r\n") == std::string::npos) return AText;
  std::string out = "\"";
  for (char c : AText) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace orv
