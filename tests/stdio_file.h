// SPDX-License-Identifier: MIT
// StdioWritableFile and StdioReadableFile: a test's stdio stream (a
// temporary file, a pipe's end) as a file of the seam, so that a console or
// an output buffer under test writes and reads it as the programs do their
// standard streams, while the test reads back what the stream holds.
#ifndef ACESSO_TESTS_STDIO_FILE_H_
#define ACESSO_TESTS_STDIO_FILE_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "port/file_system.h"

namespace acesso {

// What the stream's descriptor is, as the system's file system tells.
FileKind kindOfStream(std::FILE* stream);

class StdioWritableFile final : public WritableFile {
 public:
  // Writes to stream, which stays the caller's; name names it in Status.
  explicit StdioWritableFile(std::FILE* stream,
                             std::string name = "standard output");

  // Every byte written and flushed, or the stream's errno value.
  Status write(void const* data, std::size_t n) override;
  Status reserve(std::size_t, SpaceReservation) override { return Status(); }
  Status sync() override { return Status(); }
  Status close() override { return Status(); }
  Status keepForReading(std::unique_ptr<ReadableFile>* file) override;
  Status describe(FileStatus* status) override;
  Status truncate() override { return unsupported(); }
  Status changeOwner(long long, long long) override { return unsupported(); }
  Status changeMode(unsigned) override { return unsupported(); }
  Status readAttribute(char const*, std::vector<char>*) override {
    return unsupported();
  }
  Status writeAttribute(char const*, std::vector<char> const&) override {
    return unsupported();
  }
  Status removeAttribute(char const*) override { return unsupported(); }

 private:
  Status unsupported() const { return Status::Error(ENOTSUP, name()); }

  std::FILE* const stream_;
};

class StdioReadableFile final : public ReadableFile {
 public:
  // Reads stream from where it stands; it stays the caller's.
  explicit StdioReadableFile(std::FILE* stream,
                             std::string name = "standard input");

  Status read(void* at, std::size_t n, std::size_t* got) override;
  Status readAt(std::uint64_t, void*, std::size_t, std::size_t* got) override {
    *got = 0;
    return Status::Error(ENOTSUP, name());
  }
  Status size(std::uint64_t* size) override {
    *size = 0;
    return Status::Error(ENOTSUP, name());
  }
  bool readMayWait() override { return false; }
  void waitForWriter() override {}

 private:
  std::FILE* const stream_;
};

}  // namespace acesso

#endif  // ACESSO_TESTS_STDIO_FILE_H_
