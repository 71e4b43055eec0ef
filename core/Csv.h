// CSV output shared by every writer of comma-separated files.
#pragma once

#include <string>

namespace orv {

// A CSV field: enclosed in double quotes, inner quotes doubled, when it holds
// a comma, a double quote or a line break; otherwise as it stands.
std::string CsvField(const std::string& AText);

}  // namespace orv
