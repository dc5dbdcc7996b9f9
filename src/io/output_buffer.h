// SPDX-License-Identifier: MIT
// OutputBuffer: text gathered in a fixed buffer and written to a file (most
// often standard output) in large blocks (BlockWriter), with the first write
// failure kept.
#ifndef ACESSO_IO_OUTPUT_BUFFER_H_
#define ACESSO_IO_OUTPUT_BUFFER_H_

#include <cassert>
#include <cstddef>
#include <memory>
#include <string>

#include "i18n/translate.h"
#include "io/block_writer.h"
#include "util/status.h"

namespace acesso {

class OutputBuffer {
 public:
  // Large writes cost the system less per byte; 1 MiB is where the
  // benchmark stops gaining.
  static constexpr std::size_t kDefaultSize = 1 << 20;

  // Holds a buffer of size bytes, written out to file whenever it is full.
  // name is the file's name in a failure's Status: standard output's, in
  // the user's language, unless another is given.
  explicit OutputBuffer(WritableFile& file, std::size_t size = kDefaultSize,
                        std::string name = tr("standard output"));
  OutputBuffer(OutputBuffer const&) = delete;
  OutputBuffer& operator=(OutputBuffer const&) = delete;

  // Room for n bytes at the returned pointer, n <= the buffer's size; commit
  // then says how many were written there.
  char* reserve(std::size_t n) {
    assert(n <= static_cast<std::size_t>(limit_ - buffer_.get()));
    if (static_cast<std::size_t>(limit_ - pos_) < n) flush();
    return pos_;
  }
  void commit(char* to) { pos_ = to; }

  void append(char const* data, std::size_t n);
  void append(char c) {
    *reserve(1) = c;
    ++pos_;
  }

  // Writes what is buffered, then the n bytes at data, without a copy, and
  // returns once the file has them. For text made elsewhere in large
  // blocks. Returns status().
  Status const& writeThrough(char const* data, std::size_t n);

  // Has the space of every later write reserved before it is made, past
  // the end of the file without changing its size, where the file is a
  // regular one.
  void reserveSpace() { writer_.reserveSpace(SpaceReservation::kKeepSize); }

  // Writes out what is buffered and returns once the file has it all.
  // Returns status(). After a failure the text is dropped: the run already
  // counts as failed, and retrying a full or closed file cannot succeed.
  Status const& flush();

  // The first failed write; ok() when none has failed.
  Status const& status() const { return writer_.status(); }

 private:
  std::unique_ptr<char[]> buffer_;
  BlockWriter writer_;
  char* pos_;
  char* limit_;
};

}  // namespace acesso

#endif  // ACESSO_IO_OUTPUT_BUFFER_H_
