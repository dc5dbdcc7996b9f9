/*
 * Copies bytes in order, replacing those that needsEscape() picks with four characters.
 */
#include "escape.h"

void appendEscaped(std::string* dst, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : bytes) {
    unsigned char const byte = static_cast<unsigned char>(c);
    if (!needsEscape(byte)) {
      dst->push_back(c);
      continue;
    }
    // 0x1b splits into 1 and b, giving \x1b.
    char const escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xf]};
    dst->append(escaped, sizeof escaped);
  }
}
