// SPDX-License-Identifier: MIT
#include "io/line_count.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace acesso {

namespace {

// Bytes compared at a time: each row of the text adds its LF marks to one
// byte lane per column, a loop that the compiler turns into vector
// compares and subtractions where the processor has them.
constexpr std::size_t kLanes = 16;

// Rows whose marks fit in byte lanes before a lane can overflow.
constexpr std::size_t kRowsPerSum = 255;

}  // namespace

std::size_t countLineEnds(char const* begin, char const* end) {
  std::size_t count = 0;
  char const* p = begin;
  while (static_cast<std::size_t>(end - p) >= kLanes) {
    std::size_t const rows =
        std::min(kRowsPerSum, static_cast<std::size_t>(end - p) / kLanes);
    unsigned char lanes[kLanes] = {};
    for (std::size_t row = 0; row < rows; ++row, p += kLanes) {
      for (std::size_t j = 0; j < kLanes; ++j) {
        lanes[j] = static_cast<unsigned char>(lanes[j] + (p[j] == '\n'));
      }
    }
    for (unsigned char lane : lanes) count += lane;
  }
  for (; p != end; ++p) count += *p == '\n';
  return count;
}

}  // namespace acesso
