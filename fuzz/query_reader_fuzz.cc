// SPDX-License-Identifier: MIT
// Fuzz target: any bytes as a query file, read through an InputFile whose
// block size the first byte chooses, so that numbers and signs fall across
// block ends. The pairs, and where and why the reading stops, must be those
// of the scanning model; a pair said to be buffered is read without a
// refill.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "io/input_file.h"
#include "listing/query_reader.h"
#include "number_model.h"

namespace acesso {

namespace {

std::uint64_t lineOf(std::string_view text, std::size_t at) {
  std::uint64_t line = 1;
  for (std::size_t i = 0; i < at; ++i) line += text[i] == '\n';
  return line;
}

// What the reader tells of where it stopped: the line and bytes of the item,
// or the line of a single number left at the end.
void checkStop(QueryReader const& reader, NumberScan const& expected,
               std::string_view text) {
  using Stop = QueryReader::Stop;
  if (expected.stop == text.size()) {
    check(reader.stop() == Stop::kEnd, "stop at the end");
    std::uint64_t const lone =
        expected.numbers.size() % 2 == 1 ? lineOf(text, expected.last) : 0;
    check(reader.loneNumberLine() == lone, "line of the single number");
    return;
  }
  check(reader.stop() ==
            (expected.out_of_range ? Stop::kOutOfRange : Stop::kNotANumber),
        "stop reason");
  check(reader.stopLine() == lineOf(text, expected.stop), "stop line");
  std::size_t end = expected.stop;
  while (end < text.size() && !modelSpace(text[end])) ++end;
  std::string_view const item = text.substr(expected.stop, end - expected.stop);
  check(reader.item() == item.substr(0, QueryReader::kItemLimit), "item");
  check(reader.itemCut() == (item.size() > QueryReader::kItemLimit),
        "item cut");
  check(reader.loneNumberLine() == 0, "no single number after an item");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::size_t const block = blockSizeFrom(data[0]);
  static std::string const path = scratchPath("consultas");
  writeScratch(path, data + 1, size - 1);

  std::string_view const text(reinterpret_cast<char const*>(data + 1),
                              size - 1);
  NumberScan const scan = modelScan(text);
  std::vector<std::int64_t> const& expected = scan.numbers;
  InputFile input(block);
  check(input.open(path.c_str()).ok(), "open");
  QueryReader reader(input);
  std::size_t pairs = 0;
  std::int32_t slot = 0;
  std::int32_t bucket = 0;
  for (;;) {
    bool const buffered = reader.pairBuffered();
    std::uint64_t const refills = reader.refills();
    std::uint64_t line = 0;
    bool const read = reader.next(&slot, &bucket, &line);
    check(!buffered || reader.refills() == refills,
          "a pair said to be buffered refilled");
    if (!read) break;
    check(2 * pairs + 1 < expected.size(), "more pairs than the text holds");
    check(slot == expected[2 * pairs], "slot");
    check(bucket == expected[2 * pairs + 1], "bucket");
    check(line == lineOf(text, scan.starts[2 * pairs]), "line of the pair");
    ++pairs;
  }
  check(pairs == expected.size() / 2, "fewer pairs than the text holds");
  check(reader.status().ok(), "read error");
  checkStop(reader, scan, text);
  // Once stopped, the reader stays stopped.
  std::uint64_t line = 0;
  check(!reader.next(&slot, &bucket, &line), "a pair after the end");
  return 0;
}

}  // namespace acesso
