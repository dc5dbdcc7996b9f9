// SPDX-License-Identifier: MIT
// BlockWriter: the one place where the program's output bytes reach the
// system. Each call's bytes go to one file (a standard stream among them)
// after those of the calls before, in one write-all of the file, and the
// first failure is kept.
#ifndef ACESSO_IO_BLOCK_WRITER_H_
#define ACESSO_IO_BLOCK_WRITER_H_

#include <cstddef>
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

  // Writes the n bytes at data after every byte written before, and
  // returns once the file has them. After a failure nothing more is
  // written. Returns status().
  Status const& write(char const* data, std::size_t n);

  // The first failure of the output, as of the last write: a failed
  // write, or what keep was given first; ok() when none.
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

  WritableFile* file_;
  std::string const name_;
  SpaceReservation reservation_ = SpaceReservation::kNone;
  Status status_;
};

}  // namespace acesso

#endif  // ACESSO_IO_BLOCK_WRITER_H_
