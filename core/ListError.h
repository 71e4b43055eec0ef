// The failure raised by the record and object lists, and the growth rule they share.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orv {

// Every message is a fixed text, a blank and a number, e.g. "Index out of bounds at 1003".
class EListError : public std::runtime_error {
 public:
  EListError(const char* AText, std::int64_t ANumber)
      : std::runtime_error(std::string(AText) + " " + std::to_string(ANumber)) {}

  static EListError IndexOutOfBounds(std::int64_t AIndex) {
    return EListError("Index out of bounds at", AIndex);
  }
  static EListError DataLoss(std::int64_t ACapacity) {
    return EListError("Data loss with new capacity =", ACapacity);
  }
};

// Capacity after adding to a full list: +4 up to 8, +16 up to 64, then +25 %.
inline int GrownCapacity(int AOld) {
  const int delta = AOld > 64 ? AOld / 4 : (AOld > 8 ? 16 : 4);
  if (AOld > INT32_MAX - delta) throw std::length_error("list capacity exhausted");
  return AOld + delta;
}

}  // namespace orv
