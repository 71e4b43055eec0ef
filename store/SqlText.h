// Builds statement texts: "%s" takes a table name of the fixed table list (or
// another name the program computed), "%d" an integer the program computed.
// Outside values never go through here; they are bound as parameters.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace orv {

class TSqlPart {
 public:
  TSqlPart(std::string_view AName) : FText(AName) {}
  TSqlPart(const std::string& AName) : FText(AName) {}
  TSqlPart(const char* AName) : FText(AName) {}
  template <typename I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
      TSqlPart(I AValue)
      : FText(std::to_string(AValue)) {}
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
};

// Replaces every "%s" / "%d" of AFormat with the next part, in order.
std::string SqlText(std::string_view AFormat, std::initializer_list<TSqlPart> AParts);

}  // namespace orv
