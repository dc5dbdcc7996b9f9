// Fuzz target: any bytes as a query file, read through an InputFile whose
// block size the first byte chooses, so that numbers and signs fall across
// block ends. The pairs must be those that a plain scan of the bytes finds.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "input_file.h"
#include "query_reader.h"

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The numbers of the text up to the first item that is not a decimal
// integer with an optional sign or does not fit 32 bits.
std::vector<std::int64_t> scan(std::string_view text) {
  std::vector<std::int64_t> numbers;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i++] == '-';
    }
    if (i == text.size() || !isDigit(text[i])) break;
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      if (value <= (std::int64_t{1} << 32)) value = value * 10 + text[i] - '0';
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) break;
    numbers.push_back(value);
  }
  return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::size_t const block = blockSizeFrom(data[0]);
  static std::string const path = scratchPath("consultas");
  writeScratch(path, data + 1, size - 1);

  std::vector<std::int64_t> const expected =
      scan(std::string_view(reinterpret_cast<char const*>(data + 1), size - 1));
  InputFile input(block);
  check(input.open(path.c_str()), "open");
  QueryReader reader(input);
  std::size_t pairs = 0;
  std::int32_t slot = 0;
  std::int32_t bucket = 0;
  while (reader.next(&slot, &bucket)) {
    check(2 * pairs + 1 < expected.size(), "more pairs than the text holds");
    check(slot == expected[2 * pairs], "slot");
    check(bucket == expected[2 * pairs + 1], "bucket");
    ++pairs;
  }
  check(pairs == expected.size() / 2, "fewer pairs than the text holds");
  check(!reader.failed(), "read error");
  // Once stopped, the reader stays stopped.
  check(!reader.next(&slot, &bucket), "a pair after the end");
  return 0;
}
