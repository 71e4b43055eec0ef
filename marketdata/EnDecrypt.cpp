/*
 * Hex-encodes and ciphers text byte by byte with a 16-bit rolling key. Each byte is XORed with the
 * key's high byte, and the key then advances from the ciphered byte using M and A. Because both
 * directions advance the key from the ciphered byte, Decrypt retraces Encrypt's key sequence when
 * given the same start key and settings. Current supplies those settings from the environment, or
 * the defaults when the variable is absent or malformed.
 */
#include "marketdata/EnDecrypt.h"

#include <charconv>
#include <cstdlib>
#include <vector>

namespace orv {

namespace {

// Accepts decimal, or hex after "0x"/"0X", in 0..65535. The whole text must be consumed, so "12 "
// or "0x1G" fails.
bool ParseWord(const std::string& AText, std::uint16_t& AValue) {
  const char* first = AText.data();
  const char* last = first + AText.size();
  int base = 10;
  if (AText.size() > 2 && AText[0] == '0' && (AText[1] == 'x' || AText[1] == 'X')) {
    first += 2;
    base = 16;
  }
  unsigned value = 0;
  auto [p, ec] = std::from_chars(first, last, value, base);
  if (ec != std::errc() || p != last || first == last || value > 0xFFFF) return false;
  AValue = static_cast<std::uint16_t>(value);
  return true;
}

// Returns -1 for any non-hex character, which makes Decrypt reject the whole text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The result is truncated to 16 bits, so arithmetic is modulo 65536. With key 1, byte 2, M 3 and A
// 4, the next key is (1+2)*3+4 = 13.
std::uint16_t NextKey(std::uint16_t AKey, std::uint8_t AEnciphered, const TCipherSettings& P) {
  return static_cast<std::uint16_t>((static_cast<unsigned>(AKey) + AEnciphered) * P.M + P.A);
}

}  // namespace

TCipherSettings TCipherSettings::Current() {
  TCipherSettings s;
  const char* env = std::getenv("ORVANDEL_VENDOR_CIPHER");
  if (!env || !*env) return s;
  std::string text(env);
  std::vector<std::string> parts;
  // Splits at every comma and keeps empty pieces, so "1,,2" fails to parse and "1,2,3,4" has four
  // parts; both fall back to the defaults.
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Parsing goes into a separate object, so a partial parse never leaks into the returned
  // defaults.
  TCipherSettings r;
  if (parts.size() == 3 && ParseWord(parts[0], r.Key) && ParseWord(parts[1], r.M) &&
      ParseWord(parts[2], r.A))
    return r;
  return s;
}

std::string TEnDecrypt::Encrypt(const std::string& S, std::uint16_t Key, const TCipherSettings& P) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(S.size() * 2);
  for (unsigned char plain : S) {
    // Key >> 8 is the high byte: key 0x1234 XORs each byte with 0x12.
    const auto c = static_cast<std::uint8_t>(plain ^ (Key >> 8));
    // The key advances from the ciphered byte c, not the plain byte, because c is all Decrypt has.
    Key = NextKey(Key, c, P);
    // Each byte becomes two hex digits, high nibble first, so the output is twice the input
    // length.
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::optional<std::string> TEnDecrypt::Decrypt(const std::string& S, std::uint16_t Key,
                                               const TCipherSettings& P) {
  if (S.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(S.size() / 2);
  for (std::size_t i = 0; i < S.size(); i += 2) {
    const int hi = HexDigit(S[i]);
    const int lo = HexDigit(S[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    const auto c = static_cast<std::uint8_t>(hi * 16 + lo);
    // Unciphers with the current key, then advances the key from the same ciphered byte, in the
    // same order as Encrypt.
    out.push_back(static_cast<char>(c ^ (Key >> 8)));
    Key = NextKey(Key, c, P);
  }
  return out;
}

}  // namespace orv
