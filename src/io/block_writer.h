// SPDX-License-Identifier: MIT
// BlockWriter: the one place where the program's output bytes reach the
// system. Each call's bytes go to one file (a standard stream among them)
// after those of the calls before, in one write-all of the file, and the
// first failure is kept. A write may also run on a thread of the writer's own
// while the caller goes on, so that two streams are written at the same time.
#ifndef ACESSO_IO_BLOCK_WRITER_H_
#define ACESSO_IO_BLOCK_WRITER_H_

#include <cstddef>
#include <memory>
#include <string>

#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

class BlockWriter {
 public:
  // The bytes go to file, which may be null until setFile names it. A
  // failure's Status names the file as name says, or, where name is empty,
  // as the file was opened.
  explicit BlockWriter(WritableFile* file, std::string name = std::string());
  // Waits for the write in flight, if any. The file stays open.
  ~BlockWriter();
  BlockWriter(BlockWriter const&) = delete;
  BlockWriter& operator=(BlockWriter const&) = delete;

  // The file that the bytes go to, named before the first write.
  void setFile(WritableFile* file) { file_ = file; }

  // Has the space of every later write reserved before it is made, as
  // wanted says where the file is a regular file.
  void reserveSpace(SpaceReservation wanted) {
    reservation_ =
        file_->kind() == FileKind::kRegular ? wanted : SpaceReservation::kNone;
  }

  // Writes the n bytes at data after every byte handed over before, and
  // returns once the file has them. After a failure nothing more is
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
  // A failed write's Status, naming the file.
  Status failure(int error) const {
    return Status::Error(error, name_.empty() ? file_->name() : name_);
  }
  // Writes n bytes at data, after reserving their space; the system's error
  // code, or 0.
  int writeBytes(char const* data, std::size_t n);
  class WriterThread;  // the writer's own thread and what it is handed

  WritableFile* file_;
  std::string const name_;
  SpaceReservation reservation_ = SpaceReservation::kNone;
  Status status_;
  std::unique_ptr<WriterThread> writer_thread_;  // made at the first start
  bool handed_over_ = false;  // a start has not been waited for
  bool no_thread_ = false;    // the system gave none
};

}  // namespace acesso

#endif  // ACESSO_IO_BLOCK_WRITER_H_
