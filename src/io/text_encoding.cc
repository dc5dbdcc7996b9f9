// SPDX-License-Identifier: MIT
#include "io/text_encoding.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace acesso {

namespace {

// The code points of the Windows-1252 bytes 0x80 to 0x9F; the rest of the
// bytes are the code points of the same value (Latin-1).
constexpr char32_t kHighRow[32] = {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
    0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
    0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
    0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178,
};

// kWindows1252Utf8, from kHighRow and the Latin-1 code points.
constexpr Windows1252Utf8 makeWindows1252Utf8() {
  // Every byte starts at zero, so a two-byte entry keeps a zero in its third place, which nothing
  // below writes.
  Windows1252Utf8 table{};
  for (int i = 0; i < 128; ++i) {
    char32_t const code =
        i < 32 ? kHighRow[i] : static_cast<char32_t>(0x80 + i);
    char* const bytes = table.bytes[i];
    // No code point here is below 0x80, so a one-byte form never arises. Byte 0x80 is i = 0, code
    // 0x20ac, and takes the other branch: e2 82 ac with length 3.
    if (code < 0x800) {
      bytes[0] = static_cast<char>(0xc0 | (code >> 6));
      bytes[1] = static_cast<char>(0x80 | (code & 0x3f));
      // The fourth byte holds the length of the sequence, not a part of it.
      bytes[3] = 2;
    } else {
      bytes[0] = static_cast<char>(0xe0 | (code >> 12));
      bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      bytes[2] = static_cast<char>(0x80 | (code & 0x3f));
      bytes[3] = 3;
    }
  }
  return table;
}

bool isContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// Only a is put in lower case, so b must be lower case already. The names match when both end
// together: a mere prefix of either is refused.
bool sameName(std::string_view a, char const* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// holdsHighByte a word at a time, four words a turn.
bool holdsHighByteInWords(char const* data, std::size_t n) {
  // The words are only ORed together, so which byte held a high bit is lost and the machine's byte
  // order doesn't matter.
  std::uint64_t any[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + sizeof any <= n; i += sizeof any) {
    std::uint64_t words[4];
    std::memcpy(words, data + i, sizeof words);
    for (int k = 0; k < 4; ++k) any[k] |= words[k];
  }
  std::uint64_t tail = 0;
  // The last bytes, at most 31, gather in the lowest byte, which the mask below tests as well.
  for (; i < n; ++i) tail |= static_cast<unsigned char>(data[i]);
  return ((any[0] | any[1] | any[2] | any[3] | tail) &
          0x8080808080808080u) != 0;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ACESSO_HIGH_BYTE_VECTORS 1
// holdsHighByte 128 bytes a turn in the 32-byte vectors of AVX2, where the
// processor has them; its sign bits are the bytes' high bits.
__attribute__((target("avx2"))) bool holdsHighByteInVectors(char const* data,
                                                            std::size_t n) {
  __m256i any = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    __m256i const* const at = reinterpret_cast<__m256i const*>(data + i);
    any = _mm256_or_si256(
        any, _mm256_or_si256(
                 _mm256_or_si256(_mm256_loadu_si256(at),
                                 _mm256_loadu_si256(at + 1)),
                 _mm256_or_si256(_mm256_loadu_si256(at + 2),
                                 _mm256_loadu_si256(at + 3))));
  }
  // Up to 127 bytes are left after the last full turn, and the word loop takes them.
  return _mm256_movemask_epi8(any) != 0 ||
         holdsHighByteInWords(data + i, n - i);
}
#endif

}  // namespace

Windows1252Utf8 const kWindows1252Utf8 = makeWindows1252Utf8();

bool holdsHighByte(char const* data, std::size_t n) {
#ifdef ACESSO_HIGH_BYTE_VECTORS
  // Asked once, at the first call. The check must come before the call: AVX2 instructions fault on
  // a processor without them.
  static bool const vectors = __builtin_cpu_supports("avx2");
  if (vectors) return holdsHighByteInVectors(data, n);
#endif
  return holdsHighByteInWords(data, n);
}

// Ignores case through sameName, so "UTF-8" gives kUtf8. The Latin-1 names give kWindows1252 too;
// an unknown or empty name gives nullopt.
std::optional<Encoding> encodingNamed(std::string_view name) {
  struct Named {
    char const* name;
    Encoding encoding;
  };
  static constexpr Named kNames[] = {
      {"auto", Encoding::kAuto},
      {"utf-8", Encoding::kUtf8},
      {"utf8", Encoding::kUtf8},
      {"windows-1252", Encoding::kWindows1252},
      {"cp1252", Encoding::kWindows1252},
      {"latin1", Encoding::kWindows1252},
      {"iso-8859-1", Encoding::kWindows1252},
      {"bytes", Encoding::kBytes},
  };
  for (Named const& named : kNames) {
    if (sameName(name, named.name)) return named.encoding;
  }
  return std::nullopt;
}

// Decodes the first character of bytes, which must not be empty. Length 0 marks a malformed or
// cut-off sequence; a NUL byte is a valid character of length 1.
Utf8Char decodeUtf8(std::string_view bytes) {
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
  // Checked before the loop, which would otherwise read past the end of a sequence cut short.
  if (bytes.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char const byte = static_cast<unsigned char>(bytes[i]);
    if (!isContinuation(byte)) return {0, 0};
    // Each continuation byte adds six bits: e2 82 ac goes from 0x2 to 0x82 to 0x20ac.
    code = (code << 6) | (byte & 0x3fu);
  }
  // The lead byte alone can't exclude these: e0 80 80 is an overlong 0, ed a0 80 the surrogate
  // 0xd800, and f4 90 80 80 is 0x110000.
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    return {0, 0};
  }
  return {length, code};
}

bool isValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    if (static_cast<unsigned char>(bytes[0]) < 0x80) {
      bytes.remove_prefix(1);
      continue;
    }
    Utf8Char const decoded = decodeUtf8(bytes);
    // Without this return a length of 0 would remove nothing and the loop would never end.
    if (decoded.length == 0) return false;
    bytes.remove_prefix(decoded.length);
  }
  return true;
}

// The inverse of windows1252Code, or -1 where no byte stands for code: 0x20ac gives 0x80, while
// 0x80 itself gives -1.
int windows1252Byte(char32_t code) {
  if (code < 0x80 || (code >= 0xa0 && code <= 0xff)) {
    return static_cast<int>(code);
  }
  for (int i = 0; i < 32; ++i) {
    if (kHighRow[i] == code) return 0x80 + i;
  }
  return -1;
}

char32_t windows1252Code(unsigned char byte) {
  return byte >= 0x80 && byte < 0xa0 ? kHighRow[byte - 0x80] : byte;
}

// Writes one to four bytes with no terminator and returns the position after them. The code point
// isn't checked: a surrogate is encoded like any other.
char* writeUtf8(char* dst, char32_t code) {
  if (code < 0x80) {
    *dst++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *dst++ = static_cast<char>(0xc0 | (code >> 6));
    *dst++ = static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    *dst++ = static_cast<char>(0xe0 | (code >> 12));
    *dst++ = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    *dst++ = static_cast<char>(0x80 | (code & 0x3f));
  } else {
    *dst++ = static_cast<char>(0xf0 | (code >> 18));
    *dst++ = static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    *dst++ = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    *dst++ = static_cast<char>(0x80 | (code & 0x3f));
  }
  return dst;
}

// Copies field whole if it is valid UTF-8; otherwise converts every high byte as Windows-1252,
// even those that form valid sequences. dst must not overlap field and needs up to three bytes for
// each of field's.
char* writeDisplayed(char* dst, std::string_view field) {
  unsigned char const* const text =
      reinterpret_cast<unsigned char const*>(field.data());
  std::size_t const n = field.size();
  // The ASCII before the first byte of 0x80 or more, a word at a time: most
  // fields are ASCII, and the others mostly so.
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t const high = highBits(field.data() + i);
    if (high != 0) {
      i += firstHighByte(high);
      break;
    }
  }
  while (i < n && text[i] < 0x80) ++i;
  // Windows-1252 text seldom has a byte after its first letter that would
  // continue a UTF-8 sequence: only then is the rest decoded.
  bool const may_be_utf8 = i + 1 < n && text[i] >= 0xc2 && text[i] <= 0xf4 &&
                           (text[i + 1] & 0xc0) == 0x80;
  // What precedes i is ASCII, so checking from i on settles the whole field.
  if (i == n || (may_be_utf8 && isValidUtf8(field.substr(i)))) {
    // An empty view may hold a null pointer, which memcpy must not be given even for no bytes.
    if (n != 0) std::memcpy(dst, text, n);
    return dst + n;
  }
  std::memcpy(dst, text, i);
  dst += i;
  while (i < n) {
    // Each byte of 0x80 or more converted, the ASCII between a word at a
    // time.
    char32_t const code = windows1252Code(text[i++]);
    // At the top of each turn text[i] is a high byte, so code is at least 0x80 and two bytes are
    // the least it takes.
    if (code < 0x800) {
      *dst++ = static_cast<char>(0xc0 | (code >> 6));
      *dst++ = static_cast<char>(0x80 | (code & 0x3f));
    } else {
      dst = writeUtf8(dst, code);
    }
    while (i + 8 <= n) {
      std::uint64_t const high = highBits(field.data() + i);
      std::size_t const ascii = high == 0 ? 8 : firstHighByte(high);
      // All eight bytes are stored but dst moves only past the ASCII ones; later output overwrites
      // the rest. As i + 8 <= n, the store stays within three bytes per byte of field.
      std::memcpy(dst, text + i, 8);
      dst += ascii;
      i += ascii;
      if (ascii != 8) break;
    }
    while (i < n && text[i] < 0x80) *dst++ = static_cast<char>(text[i++]);
  }
  return dst;
}

void appendDisplayed(std::string* dst, std::string_view field) {
  std::size_t const start = dst->size();
  // Grown to displayedSize's bound first, then cut to what was written. The growth may move the
  // string's storage, so field must not view dst's own characters.
  dst->resize(start + displayedSize(field.size()));
  char* const end = writeDisplayed(&(*dst)[start], field);
  dst->resize(static_cast<std::size_t>(end - dst->data()));
}

std::string codePointName(char32_t code) {
  std::string name = "U+";
  // At least four digits, padded with zeros: 0x41 gives U+0041, 0x1f600 gives U+1F600.
  int digits = code > 0xffff ? (code > 0xfffff ? 6 : 5) : 4;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    name += "0123456789ABCDEF"[(code >> shift) & 0xf];
  }
  return name;
}

}  // namespace acesso
