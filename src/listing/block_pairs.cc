// SPDX-License-Identifier: MIT
#include "listing/block_pairs.h"

#include <algorithm>

namespace acesso {

namespace block_pairs {

void keepStopItem(char const* item, char const* end, QueryReader::Stop why,
                  std::uint64_t line, BlockPairsEnd* found) {
  found->stop = why;
  found->stop_line = line;
  char const* p = item;
  while (p != end && !isSpace(static_cast<unsigned char>(*p))) ++p;
  std::size_t const size = static_cast<std::size_t>(p - item);
  found->item_cut = size > QueryReader::kItemLimit;
  found->item_size = found->item_cut ? QueryReader::kItemLimit : size;
  for (std::size_t k = 0; k < found->item_size; ++k) found->item[k] = item[k];
}

}  // namespace block_pairs

namespace {

// Bytes looked at a time: each row adds its marks to one byte lane per
// column, a loop that the compiler turns into vector compares where the
// processor has them.
constexpr std::size_t kLanes = 16;
// Rows whose marks fit in byte lanes before a lane can overflow.
constexpr std::size_t kRowsPerSum = 255;

bool digitAt(char const* p) {
  return block_pairs::isDigit(static_cast<unsigned char>(*p));
}

}  // namespace

BlockCounts countLinesAndNumbers(char const* begin, char const* end) {
  BlockCounts counts;
  if (begin == end) return counts;
  counts.digit_runs = digitAt(begin);
  counts.line_ends = *begin == '\n';
  // From the second byte on, each byte is looked at with the one before.
  char const* p = begin + 1;
  while (static_cast<std::size_t>(end - p) >= kLanes) {
    std::size_t const rows =
        std::min(kRowsPerSum, static_cast<std::size_t>(end - p) / kLanes);
    unsigned char lines[kLanes] = {};
    unsigned char runs[kLanes] = {};
    for (std::size_t row = 0; row < rows; ++row, p += kLanes) {
      // The bytes one place back, row by row; p - 1 is the block's at least.
      char const* const before = p - 1;
      for (std::size_t j = 0; j < kLanes; ++j) {
        unsigned char const c = static_cast<unsigned char>(p[j]);
        unsigned char const digit =
            static_cast<unsigned char>(c - '0') < 10 ? 1 : 0;
        unsigned char const digit_before =
            static_cast<unsigned char>(static_cast<unsigned char>(before[j]) -
                                       '0') < 10
                ? 1
                : 0;
        lines[j] = static_cast<unsigned char>(lines[j] + (c == '\n' ? 1 : 0));
        // A run starts where a digit follows a byte that is none.
        runs[j] = static_cast<unsigned char>(runs[j] + (digit > digit_before));
      }
    }
    for (std::size_t j = 0; j < kLanes; ++j) {
      counts.line_ends += lines[j];
      counts.digit_runs += runs[j];
    }
  }
  for (; p != end; ++p) {
    counts.line_ends += *p == '\n';
    counts.digit_runs += digitAt(p) && !digitAt(p - 1);
  }
  return counts;
}

}  // namespace acesso
