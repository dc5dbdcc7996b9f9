#include "query_reader.h"

namespace {

// Tab, LF, vertical tab, form feed and CR are the codes 9 to 13.
bool isSpace(int c) {
  return c == ' ' || static_cast<unsigned>(c - '\t') <= '\r' - '\t';
}

bool isDigit(int c) { return static_cast<unsigned>(c - '0') <= 9; }

}  // namespace

int QueryReader::peek() {
  if (input_.begin() == input_.end() && !input_.refill()) return -1;
  return static_cast<unsigned char>(*input_.begin());
}

bool QueryReader::nextNumber(std::int32_t* value) {
  if (stopped_) return false;
  // White space is skipped a block at a time.
  for (;;) {
    char const* p = input_.begin();
    char const* end = input_.end();
    while (p != end && isSpace(static_cast<unsigned char>(*p))) ++p;
    input_.advance(p);
    if (p != end || !input_.refill()) break;
  }
  int c = peek();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    input_.advance(input_.begin() + 1);
    c = peek();
  }
  if (!isDigit(c)) {
    stopped_ = true;
    return false;
  }
  // The magnitude is kept below 2^31 + 1, so it cannot overflow however many
  // digits follow; past the int32 range the number stops the reading.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  bool overflow = false;
  do {
    char const* p = input_.begin();
    char const* end = input_.end();
    for (; p != end && isDigit(*p); ++p) {
      magnitude = magnitude * 10 + (*p - '0');
      if (magnitude > kLimit) {
        overflow = true;
        magnitude = kLimit + 1;
      }
    }
    input_.advance(p);
    if (p != end) break;
  } while (isDigit(peek()));
  if (overflow || magnitude > (negative ? kLimit : kLimit - 1)) {
    stopped_ = true;
    return false;
  }
  *value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}
