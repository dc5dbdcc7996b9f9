#include "io/escape.h"

void appendEscaped(std::string* dst, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t plain = 0;  // start of the bytes not yet appended
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char const byte = static_cast<unsigned char>(bytes[i]);
    if (!needsEscape(byte)) continue;
    dst->append(bytes.data() + plain, i - plain);
    char const escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xf]};
    dst->append(escaped, sizeof escaped);
    plain = i + 1;
  }
  dst->append(bytes.data() + plain, bytes.size() - plain);
}
