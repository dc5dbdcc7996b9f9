// SPDX-License-Identifier: MIT
// parseBlockPairs: the (slot, bucket) pairs of a block of a query file's
// bytes, parsed on any thread by the rules of QueryReader, with a sentinel
// byte after the block so that the inner loops look at no end.
#ifndef ACESSO_LISTING_BLOCK_PAIRS_H_
#define ACESSO_LISTING_BLOCK_PAIRS_H_

#include <cstddef>
#include <cstdint>

#include "listing/query_reader.h"

namespace acesso {

// The byte that must follow a block's bytes: neither white space, a digit
// nor a sign, so that a number and a gap both end at it.
constexpr char kBlockSentinel = '\0';

// A number read and not yet paired: the last of a block that holds an odd
// count of them, or the one that the blocks before left for the next.
struct HeldNumber {
  bool held = false;
  std::int32_t value = 0;
  std::uint64_t line = 0;
};

// What a block's parse found besides its pairs.
struct BlockPairsEnd {
  // The pairs stored.
  std::size_t count = 0;
  // The number left without its pair at the block's end.
  HeldNumber lone;
  // kNotANumber or kOutOfRange where an item of the block stops the
  // reading; kReading otherwise.
  QueryReader::Stop stop = QueryReader::Stop::kReading;
  // At a stop: the item's line, its first bytes (up to kItemLimit) and
  // whether it has more.
  std::uint64_t stop_line = 0;
  std::size_t item_size = 0;
  bool item_cut = false;
  char item[QueryReader::kItemLimit];
};

// The LF bytes of a block, and its runs of digits: no block holds more
// numbers than runs, since each number has digits and two numbers are
// never one run.
struct BlockCounts {
  std::size_t line_ends = 0;
  std::size_t digit_runs = 0;
};
BlockCounts countLinesAndNumbers(char const* begin, char const* end);

namespace block_pairs {

// Space, and tab, LF, vertical tab, form feed and CR (codes 9 to 13).
inline bool isSpace(unsigned c) { return c == ' ' || c - '\t' <= '\r' - '\t'; }

// A decimal digit.
inline bool isDigit(unsigned char c) { return c - unsigned{'0'} <= 9; }

// Notes the stop at the item that starts at item, on line, for the reason
// why: the item runs to the white space after it or to end.
void keepStopItem(char const* item, char const* end, QueryReader::Stop why,
                  std::uint64_t line, BlockPairsEnd* found);

// The usual number: unsigned, of kPlainDigits digits or fewer, at *p; *p
// moved past its digits. False, *p of no use, for any other.
constexpr std::ptrdiff_t kPlainDigits = 9;
inline bool plainNumber(char const** p, std::uint32_t* value) {
  char const* at = *p;
  unsigned digit = static_cast<unsigned char>(*at) - '0';
  if (digit > 9) return false;
  char const* const start = at;
  // Past nine digits the sum may wrap; such a number is not taken here.
  std::uint32_t sum = digit;
  while ((digit = static_cast<unsigned char>(*++at) - '0') <= 9) {
    sum = sum * 10 + digit;
  }
  if (at - start > kPlainDigits) return false;
  *value = sum;
  *p = at;
  return true;
}

}  // namespace block_pairs

// Parses [begin, end), *end being kBlockSentinel, begin at the start of an
// item or of white space, begin's line line, into pairs and lines (the
// line of each pair's slot number), in order, up to the first item that is
// not a number or is out of the int32 range; found.count tells how many.
// carried, when held, is the first number of the first pair. With
// drop_cut_number (a read error ended the bytes), a number that runs to
// end is dropped, since where it would have ended is not known. The rules
// are QueryReader's: the same bytes give the same pairs, the same stop and
// the same lone number, however they are cut into blocks at white space.
template <class Pair>
BlockPairsEnd parseBlockPairs(char const* begin, char const* end,
                              std::uint64_t line, HeldNumber carried,
                              bool drop_cut_number, Pair* pairs,
                              std::uint64_t* lines) {
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
  BlockPairsEnd found;
  HeldNumber first = carried;
  std::size_t count = 0;
  char const* p = begin;
  for (;;) {
    unsigned c = static_cast<unsigned char>(*p);
    while (block_pairs::isSpace(c)) {
      line += c == '\n';
      c = static_cast<unsigned char>(*++p);
    }
    if (p == end) break;
    if (!first.held) {
      // The usual pair in one pass: two plain numbers, one space or LF
      // between them and white space after; anything else is read number
      // by number below, from the same place, with the same result.
      char const* q = p;
      std::uint32_t slot, bucket;
      if (block_pairs::plainNumber(&q, &slot) && (*q == ' ' || *q == '\n')) {
        std::uint64_t const gap_lines = *q == '\n';
        ++q;
        if (block_pairs::plainNumber(&q, &bucket) &&
            block_pairs::isSpace(static_cast<unsigned char>(*q))) {
          pairs[count].slot = static_cast<std::int32_t>(slot);
          pairs[count].bucket = static_cast<std::int32_t>(bucket);
          lines[count] = line;
          ++count;
          // The white space after the pair is taken here too.
          line += gap_lines + (*q == '\n');
          p = q + 1;
          continue;
        }
      }
    }
    char const* const item = p;
    bool const negative = c == '-';
    if (c == '+' || negative) c = static_cast<unsigned char>(*++p);
    unsigned digit = c - '0';
    if (digit > 9) {
      block_pairs::keepStopItem(item, end, QueryReader::Stop::kNotANumber,
                                line, &found);
      break;
    }
    // Kept at kLimit or below before each step, the magnitude cannot
    // overflow however many digits follow.
    std::uint64_t magnitude = 0;
    do {
      if (magnitude <= kLimit) magnitude = magnitude * 10 + digit;
      digit = static_cast<unsigned char>(*++p) - '0';
    } while (digit <= 9);
    if (p == end && drop_cut_number) break;
    if (magnitude > (negative ? kLimit : kLimit - 1)) {
      block_pairs::keepStopItem(item, end, QueryReader::Stop::kOutOfRange,
                                line, &found);
      break;
    }
    std::int32_t const value = static_cast<std::int32_t>(
        negative ? -static_cast<std::int64_t>(magnitude)
                 : static_cast<std::int64_t>(magnitude));
    if (!first.held) {
      first = HeldNumber{true, value, line};
      continue;
    }
    pairs[count].slot = first.value;
    pairs[count].bucket = value;
    lines[count] = first.line;
    ++count;
    first.held = false;
  }
  found.count = count;
  found.lone = first;
  return found;
}

}  // namespace acesso

#endif  // ACESSO_LISTING_BLOCK_PAIRS_H_
