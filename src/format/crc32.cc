// SPDX-License-Identifier: MIT
#include "format/crc32.h"

#include <array>

namespace acesso {

namespace {

// The reflected polynomial 0x04C11DB7, a byte at a time.
constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

}  // namespace

std::uint32_t crc32(std::uint32_t crc, void const* data, std::size_t n) {
  auto const* p = static_cast<unsigned char const*>(data);
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i)
    crc = kTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

}  // namespace acesso
