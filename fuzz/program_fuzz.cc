// SPDX-License-Identifier: MIT
// Fuzz target: the whole run in-process, the load (runLoad) and then
// the listing (imprimir), on a student file and a query file split from one
// input. The first byte, when not 0, cuts that many bytes off the end of the
// data file between the two phases, as if something had damaged it. The
// second chooses the load's pipeline shape: 1, 2 or 7 threads and 1 to 8
// records a block; the listing's shape comes from the query file's length:
// 1, 2 or 7 threads, 1 to 8 pairs a block. So every block edge is crossed.
//
// Input: <cut byte> <shape byte> <student file> [0x01 <query file>]
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/command_line.h"
#include "format/bucket_format.h"
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "io/console.h"
#include "io/input_file.h"
#include "io/output_buffer.h"
#include "listing/imprimir.h"
#include "load/load_run.h"
#include "pipeline/pipeline.h"
#include "port/file_system.h"

namespace acesso {

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  std::size_t const cut = data[0];
  PipelineShape shape;
  static constexpr int kThreads[] = {1, 2, 7};
  shape.threads = kThreads[data[1] % 3];
  shape.records_per_block = 1 + data[1] / 3 % 8;
  std::uint8_t const* student_file = data + 2;
  std::uint8_t const* end = data + size;
  std::uint8_t const* separator = static_cast<std::uint8_t const*>(std::memchr(
      student_file, 0x01, static_cast<std::size_t>(end - student_file)));
  std::uint8_t const* query_file = separator != nullptr ? separator + 1 : end;
  std::uint8_t const* students_end = separator != nullptr ? separator : end;

  static std::string const students_path = scratchPath("alunos");
  static std::string const data_path = scratchPath("dados");
  static std::string const queries_path = scratchPath("consultas");
  writeScratch(students_path, student_file,
               static_cast<std::size_t>(students_end - student_file));
  writeScratch(queries_path, query_file,
               static_cast<std::size_t>(end - query_file));

  // The text goes nowhere: only what the run does to memory is watched.
  OutputBuffer out(nullOutput());
  Console console(kProgramName, out, nullOutput(), nullInput());

  // The student file is opened first, as the program opens it.
  InputFile students;
  check(students.open(students_path.c_str(), InputFile::ByteOrderMark::kSkipped)
            .ok(),
        "the student file cannot be opened");
  check(runLoad(students, students_path, data_path, console, nullptr, shape),
        "the load failed");
  std::uintmax_t const bytes = std::filesystem::file_size(data_path);
  check(bytes % TAMANHO_BUCKET == 0, "the data file holds a part of a bucket");
  if (cut != 0) {
    std::filesystem::resize_file(data_path, bytes > cut ? bytes - cut : 0);
  }
  std::size_t const query_bytes = static_cast<std::size_t>(end - query_file);
  PipelineShape const listing_shape{kThreads[query_bytes % 3],
                                    query_bytes / 3 % 8 + 1};
  check(imprimir(data_path, queries_path, console, nullptr, listing_shape),
        "the listing failed");
  check(console.finishOutput(), "the output failed");
  return 0;
}

}  // namespace acesso
