// SPDX-License-Identifier: MIT
// QueryReader: the (slot, bucket) number pairs of a query file, parsed from
// an InputFile's blocks without a locale and in constant memory.
#ifndef ACESSO_LISTING_QUERY_READER_H_
#define ACESSO_LISTING_QUERY_READER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "io/input_file.h"

namespace acesso {

// The numbers are decimal with an optional sign, separated by white space
// (space, tab, LF, CR, vertical tab, form feed). A number ends at the first
// byte that is not a digit; the next one starts after the white space that
// follows. Reading stops at the first item that is not a number, at a number
// outside the int32 range, at the end of the file, and at a read error,
// which drops the number that it cuts: only pairs read whole are given.
class QueryReader {
 public:
  // Why reading stopped; kReading while it goes on.
  enum class Stop { kReading, kEnd, kNotANumber, kOutOfRange };

  // The longest part of the item where reading stops that is kept.
  static constexpr std::size_t kItemLimit = 32;

  // Where and why reading ended, as the end-of-run warnings tell it: the
  // stop, at kNotANumber and kOutOfRange its line and its item's first
  // kItemLimit bytes (item_cut when there were more), and at kEnd after a
  // single number that number's line (else 0).
  struct End {
    Stop stop = Stop::kReading;
    std::uint64_t stop_line = 0;
    std::string item;
    bool item_cut = false;
    std::uint64_t lone_number_line = 0;
  };

  explicit QueryReader(InputFile& input) : input_(input) {}

  // Reads the next slot number and bucket number, and the line (from 1) on
  // which the pair begins: that of its slot number, wherever its bucket
  // number stands. False when no whole pair is left: a trailing single
  // number is dropped, and its line kept.
  bool next(std::int32_t* slot, std::int32_t* bucket, std::uint64_t* line) {
    if (!nextNumber(slot)) return false;
    // A number holds no line end: the line where it ends is the one where
    // it begins.
    *line = line_;
    if (nextNumber(bucket)) return true;
    if (stop_ == Stop::kEnd && status().ok()) lone_number_line_ = *line;
    return false;
  }

  // Whether the next call of next() ends on the bytes already read, without
  // a refill of the input, which could wait for more: the current block
  // holds the next two items, each with white space after it, or reading
  // has stopped. It may say false of a pair that needs no refill, never
  // true of one that does.
  bool pairBuffered() const;

  // How many times the reader has refilled its input so far: while this
  // stays the same, so do the bytes that pairBuffered() looks at.
  std::uint64_t refills() const { return refills_; }

  // The read error that reading stopped on, if it stopped on one rather
  // than on the text.
  Status const& status() const { return input_.status(); }

  Stop stop() const { return stop_; }
  // At kNotANumber and kOutOfRange: the line (from 1) of the item where
  // reading stopped, and the item's bytes up to the white space after it,
  // the first kItemLimit of them; itemCut() when there were more.
  std::uint64_t stopLine() const { return stop_line_; }
  std::string_view item() const {
    return std::string_view(item_).substr(0, kItemLimit);
  }
  bool itemCut() const { return item_.size() > kItemLimit; }
  // At kEnd after a single number: that number's line (from 1); else 0.
  std::uint64_t loneNumberLine() const { return lone_number_line_; }
  End end() const {
    return End{stop_, stop_line_, std::string(item()), itemCut(),
               lone_number_line_};
  }

  // Reads one number on its own, for a caller that pairs the numbers
  // itself: false once reading has stopped (stop() tells why). A number is
  // read from where the input stands, across block ends, with any number of
  // digits.
  bool nextSingle(std::int32_t* value) { return nextNumber(value); }

  // After a stop at kNotANumber or kOutOfRange: reads on from the next
  // line. The rest of the item's line is skipped, with its line end, and
  // with it a first number read before the item for the pair it left
  // unfinished; at the end of the input reading stops at kEnd there.
  void skipLine();

 private:
  // The magnitude past which no number is in the int32 range.
  static constexpr std::int64_t kLimit = std::int64_t{1} << 31;

  // Reads the next number, across block ends and with any number of
  // digits: the white space before it, its sign and its digits, each read
  // from the current block while it lasts and refilled as needed. False
  // once reading has stopped.
  bool nextNumber(std::int32_t* value) {
    if (stop_ != Stop::kReading || !skipSpace()) return false;
    item_begin_ = input_.begin();
    int c = static_cast<unsigned char>(*item_begin_);
    bool const negative = c == '-';
    if (c == '+' || c == '-') {
      input_.advance(item_begin_ + 1);
      c = peek();
    }
    if (!isDigit(c)) {
      stopAtItem(Stop::kNotANumber);
      return false;
    }
    std::int64_t const magnitude = readDigits();
    // A number that a read error cut is no number: its end is not known.
    if (magnitude < 0) {
      stop_ = Stop::kEnd;
      return false;
    }
    if (magnitude > (negative ? kLimit : kLimit - 1)) {
      stopAtItem(Stop::kOutOfRange);
      return false;
    }
    // Only a number that ran across a block end left bytes in item_.
    if (!item_.empty()) item_.clear();
    *value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
  }
  // Skips the white space before the next item, counting its line ends;
  // false, reading stopped at kEnd, when the input ends first.
  bool skipSpace() {
    for (;;) {
      char const* p = input_.begin();
      char const* const end = input_.end();
      std::uint64_t lines = 0;
      for (; p != end; ++p) {
        unsigned const c = static_cast<unsigned char>(*p);
        if (c == ' ') continue;
        if (c - '\t' > '\r' - '\t') break;
        lines += c == '\n';
      }
      line_ += lines;
      input_.advance(p);
      if (p != end) return true;
      if (!refill()) {
        stop_ = Stop::kEnd;
        return false;
      }
    }
  }
  // The value of the digits that start at the current byte, up to the
  // first byte that is not one, or kLimit + 1 when it is larger: kept
  // below that, it cannot overflow however many digits follow. -1 when a
  // read error cuts them.
  std::int64_t readDigits() {
    std::int64_t magnitude = 0;
    char const* p = input_.begin();
    for (;;) {
      char const* const end = input_.end();
      for (; p != end; ++p) {
        unsigned const digit = digitValue(*p);
        if (digit > 9) break;
        magnitude = magnitude * 10 + digit;
        if (magnitude > kLimit) magnitude = kLimit + 1;
      }
      input_.advance(p);
      if (p != end) return magnitude;
      if (!refillInItem()) return input_.status().ok() ? magnitude : -1;
      p = input_.begin();
    }
  }
  // Tab, LF, vertical tab, form feed and CR are the codes 9 to 13.
  static bool isSpace(int c) {
    return c == ' ' || static_cast<unsigned>(c - '\t') <= '\r' - '\t';
  }
  static bool isDigit(int c) { return static_cast<unsigned>(c - '0') <= 9; }
  // The value of the digit c, or a value above 9 for any other byte.
  static unsigned digitValue(char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
  }
  // The next unread byte of the item being read, refilling as needed; -1 at
  // the end or on error.
  int peek();
  // refill() inside an item: the item's bytes in the block it leaves are
  // kept first.
  bool refillInItem();
  // input_.refill(), counted.
  bool refill();
  // Adds the bytes [begin, end) to item_, up to kItemLimit + 1 bytes in all.
  void keep(char const* begin, char const* end);
  // Ends the reading at the current item for the reason why: its line and
  // the rest of its bytes, up to the limit, are kept.
  void stopAtItem(Stop why);

  InputFile& input_;
  Stop stop_ = Stop::kReading;
  std::uint64_t refills_ = 0;
  std::uint64_t line_ = 1;  // of the next unread byte
  std::uint64_t lone_number_line_ = 0;
  std::uint64_t stop_line_ = 0;
  // The item being read: where it starts in the current block, and its
  // bytes in the blocks before, as many as are kept.
  char const* item_begin_ = nullptr;
  std::string item_;
};

}  // namespace acesso

#endif  // ACESSO_LISTING_QUERY_READER_H_
