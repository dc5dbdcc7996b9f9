// SPDX-License-Identifier: MIT
#include "io/escape.h"

#include <cstring>

#include "io/text.h"
#include "port/console_platform.h"

namespace acesso {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The code point of the valid UTF-8 sequence at the start of bytes and its
// length, or length 0 when it starts none: no overlong form, no surrogate,
// nothing above U+10FFFF.
struct Decoded {
  std::size_t length;
  char32_t code;
};
Decoded decodeUtf8(std::string_view bytes) {
  unsigned char const lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;  // the smallest code point that needs this length
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fu;
    least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fu;
    least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07u;
    least = 0x10000;
  } else {
    return {0, 0};
  }
  if (bytes.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char const byte = static_cast<unsigned char>(bytes[i]);
    if (!isContinuation(byte)) return {0, 0};
    code = (code << 6) | (byte & 0x3fu);
  }
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    return {0, 0};
  }
  return {length, code};
}

// The characters that a terminal takes as commands: the C0 and C1 controls
// and DEL; the bidirectional controls, which reorder the text around them;
// the invisible format characters, which show as nothing and make two
// texts that look alike differ; the backslash, which starts an escape.
bool isControl(char32_t code) {
  return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == '\\' ||
         code == 0x061c || (code >= 0x200b && code <= 0x200f) ||
         (code >= 0x202a && code <= 0x202e) || code == 0x2060 ||
         (code >= 0x2066 && code <= 0x2069) || code == 0xfeff;
}

}  // namespace

EscapeUnit firstEscapeUnit(std::string_view bytes) {
  Decoded const decoded = decodeUtf8(bytes);
  if (decoded.length == 0) return {1, true};
  return {decoded.length, isControl(decoded.code)};
}

char* writeEscaped(char* dst, std::string_view bytes) {
  std::size_t plain = 0;  // start of the bytes not yet written
  std::size_t i = 0;
  while (i < bytes.size()) {
    EscapeUnit const unit = firstEscapeUnit(bytes.substr(i));
    if (unit.escaped) {
      std::memcpy(dst, bytes.data() + plain, i - plain);
      dst += i - plain;
      for (std::size_t k = i; k < i + unit.length; ++k) {
        unsigned char const byte = static_cast<unsigned char>(bytes[k]);
        *dst++ = '\\';
        *dst++ = 'x';
        *dst++ = kHexDigits[byte >> 4];
        *dst++ = kHexDigits[byte & 0xf];
      }
      plain = i + unit.length;
    }
    i += unit.length;
  }
  // An empty view may have no data at all, which memcpy must not be given.
  if (plain == bytes.size()) return dst;
  std::memcpy(dst, bytes.data() + plain, bytes.size() - plain);
  return dst + (bytes.size() - plain);
}

void appendEscaped(std::string* dst, std::string_view bytes) {
  std::size_t const start = dst->size();
  dst->resize(start + escapedSize(bytes.size()));
  char* const end = writeEscaped(&(*dst)[start], bytes);
  dst->resize(static_cast<std::size_t>(end - dst->data()));
}

void appendEscapedName(std::string* dst, std::string_view name) {
  // The system's own separator stays as it is, though it is a character that
  // an escape would show otherwise.
  char const separator = pathSeparator();
  for (std::size_t at; separator != '\0' &&
                       (at = name.find(separator)) != std::string_view::npos;) {
    appendEscaped(dst, name.substr(0, at));
    dst->push_back(separator);
    name.remove_prefix(at + 1);
  }
  appendEscaped(dst, name);
}

}  // namespace acesso
