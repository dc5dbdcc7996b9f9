// SPDX-License-Identifier: MIT
// Little-endian encoding of 32-bit words into byte buffers and back.
// Byte order is fixed here, never taken from the machine.
#ifndef ACESSO_FORMAT_CODING_H_
#define ACESSO_FORMAT_CODING_H_

#include <cstdint>

namespace acesso {

inline void encodeFixed32(unsigned char* dst, std::uint32_t value) {
  dst[0] = static_cast<unsigned char>(value);
  dst[1] = static_cast<unsigned char>(value >> 8);
  dst[2] = static_cast<unsigned char>(value >> 16);
  dst[3] = static_cast<unsigned char>(value >> 24);
}

inline std::uint32_t decodeFixed32(unsigned char const* src) {
  return static_cast<std::uint32_t>(src[0]) |
         (static_cast<std::uint32_t>(src[1]) << 8) |
         (static_cast<std::uint32_t>(src[2]) << 16) |
         (static_cast<std::uint32_t>(src[3]) << 24);
}

// Two's complement, so every int32 value has exactly one word and back.
inline void encodeFixed32(unsigned char* dst, std::int32_t value) {
  encodeFixed32(dst, static_cast<std::uint32_t>(value));
}

inline std::int32_t decodeSignedFixed32(unsigned char const* src) {
  std::uint32_t word = decodeFixed32(src);
  // Avoids the implementation-defined unsigned-to-signed conversion.
  return word <= 0x7fffffffu ? static_cast<std::int32_t>(word)
                             : -static_cast<std::int32_t>(~word) - 1;
}

}  // namespace acesso

#endif  // ACESSO_FORMAT_CODING_H_
