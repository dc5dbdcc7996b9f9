// SPDX-License-Identifier: MIT
#include "listing/query_reader.h"

#include <algorithm>
#include <cassert>
#include <cstring>


namespace acesso {

bool QueryReader::pairBuffered() const {
  if (stop_ != Stop::kReading) return true;
  // A number ends at the first byte after it that is not a digit, and the
  // item where reading stops at the white space after it: neither reads
  // past the white space that follows an item.
  char const* p = input_.begin();
  char const* const end = input_.end();
  for (int item = 0; item < 2; ++item) {
    while (p != end && isSpace(static_cast<unsigned char>(*p))) ++p;
    if (p == end) return false;
    while (p != end && !isSpace(static_cast<unsigned char>(*p))) ++p;
    // An item that touches the block's end may go on in the next one, so "12 7" gives false and
    // "12 7\n" true.
    if (p == end) return false;
  }
  return true;
}

int QueryReader::peek() {
  // At the end of input the -1 is no digit, so a lone sign stops the reading as not a number.
  if (input_.begin() == input_.end() && !refillInItem()) return -1;
  return static_cast<unsigned char>(*input_.begin());
}

bool QueryReader::refillInItem() {
  // Kept before the refill, since item_begin_ points into the block being left.
  keep(item_begin_, input_.end());
  bool const more = refill();
  item_begin_ = input_.begin();
  return more;
}

bool QueryReader::refill() {
  ++refills_;
  return input_.refill();
}

void QueryReader::keep(char const* begin, char const* end) {
  assert(begin <= end);
  // The one byte past kItemLimit is what tells itemCut() that the item was longer: with 30 bytes
  // held, 3 more fit.
  std::size_t const room = kItemLimit + 1 - item_.size();
  item_.append(begin, std::min(room, static_cast<std::size_t>(end - begin)));
}

void QueryReader::stopAtItem(Stop why) {
  stop_ = why;
  stop_line_ = line_;
  // The sign and digits already read past come first; the loop adds what follows them.
  keep(item_begin_, input_.begin());
  while (item_.size() <= kItemLimit) {
    char const* p = input_.begin();
    char const* const end = input_.end();
    while (p != end && !isSpace(static_cast<unsigned char>(*p))) ++p;
    keep(input_.begin(), p);
    input_.advance(p);
    // A plain refill() is enough, as this block's bytes were kept just above.
    if (p != end || !refill()) break;
  }
}

void QueryReader::skipLine() {
  assert(stop_ == Stop::kNotANumber || stop_ == Stop::kOutOfRange);
  // Left in place, the old bytes would start the next item quoted.
  item_.clear();
  stop_ = Stop::kReading;
  for (;;) {
    char const* const p = input_.begin();
    auto const* line_end = static_cast<char const*>(
        std::memchr(p, '\n', static_cast<std::size_t>(input_.end() - p)));
    if (line_end != nullptr) {
      input_.advance(line_end + 1);
      // stopAtItem() never passes white space, so this line end is still uncounted.
      ++line_;
      return;
    }
    input_.advance(input_.end());
    if (!refill()) {
      stop_ = Stop::kEnd;
      return;
    }
  }
}

}  // namespace acesso
