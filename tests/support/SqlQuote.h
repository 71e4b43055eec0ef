// Quoting a text as an SQL string literal, for statements the tests write
// themselves (triggers and the like); the program binds its values instead.
#pragma once

#include <string>
#include <string_view>

namespace orvtest {

// Single quotes around AText, each embedded single quote doubled.
inline std::string QuotedSQLString(std::string_view AText) {
  std::string out = "'";
  for (char c : AText) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace orvtest
