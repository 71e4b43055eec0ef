// TEnDecrypt: the cipher of the vendor's catalogue files. The text is the
// hexadecimal form of a byte string; a 16-bit rolling key runs over the bytes.
// The start key and the two constants are settings, never secrets in code:
// defaults here, replaced by ORVANDEL_VENDOR_CIPHER="key,mult,add" (decimal
// or 0x-hex, each 0 ... 65535).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

struct TCipherSettings {
  std::uint16_t Key = 0x4B1D;
  std::uint16_t M = 0x6F29;
  std::uint16_t A = 0x3D17;

  // The defaults, or the environment's replacement when it is complete and valid.
  static TCipherSettings Current();
};

class TEnDecrypt {
 public:
  // Two upper-case hexadecimal digits per byte.
  static std::string Encrypt(const std::string& S, std::uint16_t Key,
                             const TCipherSettings& AParams = TCipherSettings::Current());
  // Hex digits in either case; nothing on an odd length or a non-hex digit.
  static std::optional<std::string> Decrypt(
      const std::string& S, std::uint16_t Key,
      const TCipherSettings& AParams = TCipherSettings::Current());
};

}  // namespace orv
