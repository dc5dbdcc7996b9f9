// SPDX-License-Identifier: MIT
// Fuzz target: acesso-inspect's run in-process over an arbitrary file, in
// the form that the first byte chooses. Whatever the bytes, no control byte
// but the line end may reach the output, the status must be 0 or 1 and 1
// when the file ends in a partial bucket, and the CSV must have one row per
// slot of every whole bucket.
//
// Input: <form byte> <data file>. Form byte: bit 0 CSV; bits 1 to 7, when
// not 0, the bucket to show (--bucket).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/inspect_command_line.h"
#include "format/bucket_format.h"
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "inspect/inspect.h"
#include "io/console.h"
#include "io/output_buffer.h"
#include "port/file_system.h"

namespace acesso {

namespace {

std::string readAll(std::string const& path) {
  std::string text;
  std::FILE* const file = std::fopen(path.c_str(), "rb");
  check(file != nullptr, "the output file read back");
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) {
    text.append(block, n);
  }
  std::fclose(file);
  return text;
}

void checkText(std::string const& text) {
  for (char c : text) {
    unsigned char const byte = static_cast<unsigned char>(c);
    check(c == '\n' || (byte >= 0x20 && byte != 0x7f), "a control byte");
  }
}

std::size_t countLines(std::string const& text) {
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  static std::string const path = scratchPath("dados");
  static std::string const out_path = scratchPath("out");
  FileSystem& files = FileSystem::system();
  writeScratch(path, data + 1, size - 1);
  std::size_t const bytes = size - 1;

  InspectOptions options;
  options.path = path;
  bool const csv = (data[0] & 1) != 0;
  if (csv) options.form = InspectOptions::Form::kCsv;
  options.bucket = data[0] >> 1;

  std::unique_ptr<WritableFile> out_file;
  check(
      files.openToWrite(out_path.c_str(), WriteOpen::kEmptied, &out_file).ok(),
      "the output file");
  int status = 0;
  {
    OutputBuffer out(*out_file);
    Console console(kInspectName, out, nullOutput(), nullInput());
    status = runInspect(console, options);
  }
  check(out_file->close().ok(), "the output file's close");
  std::string const text = readAll(out_path);

  check(status == 0 || status == 1, "status 0 or 1");
  if (bytes % TAMANHO_BUCKET != 0) check(status == 1, "a partial bucket");
  checkText(text);
  std::size_t const buckets = bytes / TAMANHO_BUCKET;
  if (csv && options.bucket == 0) {
    check(countLines(text) == 1 + 3 * buckets, "one CSV row per slot");
  } else if (csv) {
    check(countLines(text) == (options.bucket <= buckets ? 4u : 0u),
          "the three rows of the bucket");
  } else if (options.bucket != 0 && options.bucket > buckets) {
    check(text.empty() && status == 1, "no such bucket");
  }
  return 0;
}

}  // namespace acesso
