// SPDX-License-Identifier: MIT
#include "io/line_count.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace acesso {

namespace {

constexpr std::uint64_t kLf = 0x0a0a0a0a0a0a0a0au;
constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
constexpr std::uint64_t kEvenBytes = 0x00ff00ff00ff00ffu;
constexpr std::uint64_t kLowBitsOf16 = 0x0001000100010001u;

// Each byte of the result is 1 where the 8 bytes at p hold LF, else 0. A
// byte b of w = word ^ kLf is zero exactly when the byte was LF; then
// (b & 0x7f) + 0x7f, b and 0x7f all lack the high bit, and nowhere else do
// all three. No carry crosses a byte, so each byte is marked on its own,
// whatever the order of the bytes in the word.
std::uint64_t lineEndMarks(char const* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  std::uint64_t const w = word ^ kLf;
  return (~(((w & kLow7) + kLow7) | w | kLow7)) >> 7;
}

// The sum of the eight bytes of lanes: pairs of bytes are first added into
// 16-bit lanes, which the multiplication then adds into the top 16 bits.
std::size_t sumOfBytes(std::uint64_t lanes) {
  std::uint64_t const pairs =
      (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
  return static_cast<std::size_t>((pairs * kLowBitsOf16) >> 48);
}

// Words whose marks may be added up in byte lanes before a lane can
// overflow.
constexpr std::size_t kWordsPerSum = 255;

}  // namespace

std::size_t countLineEnds(char const* begin, char const* end) {
  std::size_t count = 0;
  char const* p = begin;
  while (end - p >= 8) {
    std::size_t const words =
        std::min(kWordsPerSum, static_cast<std::size_t>(end - p) / 8);
    char const* const stop = p + 8 * words;
    std::uint64_t lanes = 0;
    for (; p != stop; p += 8) lanes += lineEndMarks(p);
    count += sumOfBytes(lanes);
  }
  for (; p != end; ++p) count += *p == '\n';
  return count;
}

}  // namespace acesso
