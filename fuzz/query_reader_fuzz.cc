// Fuzz target: any bytes as a query file, read through an InputFile whose
// block size the first byte chooses, so that numbers and signs fall across
// block ends. The pairs must be those of the scanning model.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "input_file.h"
#include "number_model.h"
#include "query_reader.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::size_t const block = blockSizeFrom(data[0]);
  static std::string const path = scratchPath("consultas");
  writeScratch(path, data + 1, size - 1);

  std::vector<std::int64_t> const expected = modelNumbers(
      std::string_view(reinterpret_cast<char const*>(data + 1), size - 1));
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
