#include "escape.h"

namespace {

bool needsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '\\'; }

}  // namespace

void appendEscaped(std::string* dst, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char byte : bytes) {
    unsigned char const c = static_cast<unsigned char>(byte);
    if (!needsEscape(c)) {
      dst->push_back(byte);
      continue;
    }
    char const escaped[] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    dst->append(escaped, sizeof escaped);
  }
}
