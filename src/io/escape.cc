// SPDX-License-Identifier: MIT
#include "io/escape.h"

#include <cstring>

#include "io/text.h"
#include "io/text_encoding.h"
#include "port/console_platform.h"

namespace acesso {

namespace {

// The ranges of the invisible characters: every default-ignorable code
// point (variation selectors, fillers, tags, the soft hyphen, joiners) and
// every format character (the bidirectional controls, which reorder the
// text around them, among them), and the line and paragraph separators.
// They show as nothing, or move the text, and make two texts that look
// alike differ. In order, so that the search stops early.
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kInvisible[] = {
    {0x00ad, 0x00ad},   {0x034f, 0x034f},   {0x0600, 0x0605},
    {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},
    {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x115f, 0x1160},
    {0x17b4, 0x17b5},   {0x180b, 0x180f},   {0x200b, 0x200f},
    {0x2028, 0x202e},   {0x2060, 0x206f},   {0x3164, 0x3164},
    {0xfe00, 0xfe0f},   {0xfeff, 0xfeff},   {0xffa0, 0xffa0},
    {0xfff0, 0xfffb},   {0x110bd, 0x110bd}, {0x110cd, 0x110cd},
    {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a},
    {0xe0000, 0xe0fff},
};

bool isInvisible(char32_t code) {
  for (Range const& range : kInvisible) {
    if (code < range.first) return false;
    if (code <= range.last) return true;
  }
  return false;
}

// The characters that a terminal takes as commands: the C0 and C1 controls
// and DEL; the invisible characters; the backslash, which starts an escape.
bool isControl(char32_t code) {
  if (code < 0x20 || code == '\\') return true;
  if (code < 0x7f) return false;
  return code <= 0x9f || isInvisible(code);
}

}  // namespace

EscapeUnit firstEscapeUnit(std::string_view bytes) {
  Utf8Char const decoded = decodeUtf8(bytes);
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

void appendEscapedData(std::string* dst, std::string_view bytes) {
  while (!bytes.empty()) {
    Utf8Char const decoded = decodeUtf8(bytes);
    std::size_t const length = decoded.length == 0 ? 1 : decoded.length;
    bool const escaped = decoded.length == 0 || decoded.code < 0x20 ||
                         decoded.code == '\\' ||
                         (decoded.code >= 0x7f && decoded.code <= 0x9f);
    if (escaped) {
      appendEscaped(dst, bytes.substr(0, length));
    } else {
      dst->append(bytes.data(), length);
    }
    bytes.remove_prefix(length);
  }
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
