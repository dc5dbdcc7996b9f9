// SPDX-License-Identifier: MIT
// The model of the query file's number scanning, written straight from the
// file's description and sharing no code with the program: the model test
// and the query reader's fuzz target check the program against it.
#ifndef ACESSO_TESTS_NUMBER_MODEL_H_
#define ACESSO_TESTS_NUMBER_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace acesso {

// What a scan of a query file finds: the numbers of text up to the first
// item that is not a decimal integer with an optional sign or does not fit
// 32 bits; where that item starts (text.size() when the end came first)
// and whether it is a number out of range; where each number starts; and
// where the last number starts.
struct NumberScan {
  std::vector<std::int64_t> numbers;
  std::vector<std::size_t> starts;
  std::size_t stop = 0;
  bool out_of_range = false;
  std::size_t last = 0;
};

// White space is space, tab, LF, CR, vertical tab and form feed.
inline bool modelSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

inline NumberScan modelScan(std::string_view text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  NumberScan scan;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && modelSpace(text[i])) ++i;
    scan.stop = i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i++] == '-';
    }
    if (i == text.size() || !digit(text[i])) break;
    // Past 2^32 the value only has to stay out of range.
    std::int64_t value = 0;
    for (; i < text.size() && digit(text[i]); ++i) {
      if (value <= (std::int64_t{1} << 32)) value = value * 10 + text[i] - '0';
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) {
      scan.out_of_range = true;
      break;
    }
    scan.numbers.push_back(value);
    scan.starts.push_back(scan.stop);
    scan.last = scan.stop;
  }
  return scan;
}

inline std::vector<std::int64_t> modelNumbers(std::string_view text) {
  return modelScan(text).numbers;
}

}  // namespace acesso

#endif  // ACESSO_TESTS_NUMBER_MODEL_H_
