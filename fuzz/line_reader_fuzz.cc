// SPDX-License-Identifier: MIT
// Fuzz target: any bytes as a student file, read line by line through an
// InputFile whose block size the first byte chooses, so that line ends, CR
// LF pairs and NUL bytes fall across block ends; with the byte's bit 0x10
// set, each line is taken as the load takes it, without a refill when the
// block holds it whole (nextHeld). Every line must be the line model's, cut
// to the columns that a record uses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "io/input_file.h"
#include "line_model.h"
#include "load/line_reader.h"
#include "record/extrair_aluno.h"

namespace acesso {

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::size_t const block = blockSizeFrom(data[0]);
  bool const held_first = (data[0] & 0x10) != 0;
  std::string_view const text(reinterpret_cast<char const*>(data + 1),
                              size - 1);
  static std::string const path = scratchPath("alunos");
  writeScratch(path, data + 1, size - 1);

  InputFile input(block);
  check(input.open(path.c_str()).ok(), "open");
  LineReader lines(input);
  std::size_t pos = 0;
  std::string_view line;
  while ((held_first && lines.nextHeld(&line)) || lines.next(&line)) {
    check(pos < text.size(), "a line after the end");
    check(line == modelLine(text, &pos).substr(0, kMaxColumnBytes), "line");
  }
  check(pos >= text.size(), "lines lost before the end");
  check(input.status().ok(), "read error");
  return 0;
}

}  // namespace acesso
