#include "line_count.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t kLf = 0x0a0a0a0a0a0a0a0au;
constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
constexpr std::uint64_t kOnes = 0x0101010101010101u;

// The LF bytes of the 8 bytes at p. A byte b of w = word ^ kLf is zero
// exactly when the byte was LF; then (b & 0x7f) + 0x7f, b and 0x7f all lack
// the high bit, and nowhere else do all three. No carry crosses a byte, so
// the count is exact whatever the order of the bytes in the word; the
// multiplication adds the eight marks into the top byte.
std::size_t lineEndsInWord(char const* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  std::uint64_t const w = word ^ kLf;
  std::uint64_t const marks = ~(((w & kLow7) + kLow7) | w | kLow7);
  return static_cast<std::size_t>(((marks >> 7) * kOnes) >> 56);
}

}  // namespace

std::size_t countLineEnds(char const* begin, char const* end) {
  std::size_t count = 0;
  char const* p = begin;
  for (; end - p >= 8; p += 8) count += lineEndsInWord(p);
  for (; p != end; ++p) count += *p == '\n';
  return count;
}
