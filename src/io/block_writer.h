// SPDX-License-Identifier: MIT
// BlockWriter: the one place where the program's output bytes reach the
// system. Each call's bytes go to one stdio stream or one file after those
// of the calls before, in as few system writes as the system takes, and the
// first failure is kept. A write may also run on a thread of the writer's own
// while the caller goes on, so that two streams are written at the same time.
#ifndef ACESSO_IO_BLOCK_WRITER_H_
#define ACESSO_IO_BLOCK_WRITER_H_

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "port/console_platform.h"
#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

// Writes all n bytes at data to stream, unflushed: a stream set not to
// wait (O_NONBLOCK) that is full is waited on, and a write that a signal
// interrupts goes on; neither is a failure. The errno value of the
// failure, or 0. The one loop of writes to a stdio stream.
int writeToStream(std::FILE* stream, char const* data, std::size_t n);

class BlockWriter {
 public:
  // The stream should be unbuffered, so that each call's bytes reach the
  // system in one write. It may be null until setStream names it. name is
  // the stream's name in a failure's Status, as messages show it; a file's
  // failure names the file as it was opened.
  BlockWriter(std::FILE* stream, std::string name);
  // Waits for the write in flight, if any. The stream stays open.
  ~BlockWriter();
  BlockWriter(BlockWriter const&) = delete;
  BlockWriter& operator=(BlockWriter const&) = delete;

  // The stream that the bytes go to, named before the first write.
  void setStream(std::FILE* stream) { stream_ = stream; }

  // The file that the bytes go to instead of a stream, named before the
  // first write.
  void setFile(WritableFile* file) { file_ = file; }

  // Has the space of every later write reserved before it is made, as
  // wanted says where the stream or the file is a regular file.
  void reserveSpace(SpaceReservation wanted) {
    reservation_ = file_ != nullptr ? (file_->kind() == FileKind::kRegular
                                           ? wanted
                                           : SpaceReservation::kNone)
                                    : reservationFor(stream_, wanted);
  }

  // Writes the n bytes at data after every byte handed over before, and
  // returns once the stream has them. After a failure nothing more is
  // written. Returns status().
  Status const& write(char const* data, std::size_t n);

  // Hands the n bytes at data over to be written after every byte handed
  // over before, on the writer's own thread, and returns at once; they must
  // stay as they are until wait() returns. One write is in flight at a time,
  // so a second start waits for the first. Where the system gives no
  // thread, the bytes are written here, before start returns.
  void start(char const* data, std::size_t n);

  // Returns once every byte handed over is written. Returns status().
  Status const& wait();

  // The first failure of the output, as of the last write or wait: a
  // failed write, or what keep was given first; ok() when none.
  Status const& status() const { return status_; }

  // Keeps failure, a step of the output's other than a write (its open,
  // its commit), as the first failure unless one is kept already, so that
  // the output's first failure is kept in this one place. Returns status().
  Status const& keep(Status const& failure) {
    if (status_.ok()) status_ = failure;
    return status_;
  }

 private:
  // A failed write's Status: the file's name, or the stream's.
  Status failure(int error) const {
    return Status::Error(error, file_ != nullptr ? file_->name() : name_);
  }
  // Writes n bytes at data, after reserving their space; the system's error
  // code, or 0.
  int writeBytes(char const* data, std::size_t n);
  class WriterThread;  // the writer's own thread and what it is handed

  std::FILE* stream_;
  WritableFile* file_ = nullptr;
  std::string const name_;
  SpaceReservation reservation_ = SpaceReservation::kNone;
  Status status_;
  std::unique_ptr<WriterThread> writer_thread_;  // made at the first start
  bool handed_over_ = false;  // a start has not been waited for
  bool no_thread_ = false;    // the system gave none
};

}  // namespace acesso

#endif  // ACESSO_IO_BLOCK_WRITER_H_
