// SPDX-License-Identifier: MIT
// BlockWriter: blocks of bytes written to a stdio stream by a thread of its
// own, so that the system's copying of one block overlaps the filling of the
// next.
#ifndef ACESSO_IO_BLOCK_WRITER_H_
#define ACESSO_IO_BLOCK_WRITER_H_

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "port/console_platform.h"
#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

class BlockWriter {
 public:
  // Two buffers of block_size bytes: the caller fills one while the other is
  // written. The second is made at the first submit. The stream should be
  // unbuffered, so that each block reaches the system in one write. It may
  // be null until setStream names it. name is the stream's name in a
  // failure's Status, as messages show it.
  BlockWriter(std::FILE* stream, std::size_t block_size, std::string name);
  // Waits for the write in flight, if any, and ends the writing thread. The
  // stream stays open.
  ~BlockWriter();
  BlockWriter(BlockWriter const&) = delete;
  BlockWriter& operator=(BlockWriter const&) = delete;

  // The stream that the blocks go to, named before the first block is
  // handed over.
  void setStream(std::FILE* stream) { stream_ = stream; }

  // The file that the blocks go to instead of a stream, named before the
  // first block is handed over.
  void setFile(WritableFile* file) { file_ = file; }

  // Has the space of every later write reserved before it is made, as
  // wanted says where the stream or the file is a regular file.
  void reserveSpace(SpaceReservation wanted) {
    reservation_ = file_ != nullptr ? (file_->kind() == FileKind::kRegular
                                           ? wanted
                                           : SpaceReservation::kNone)
                                    : reservationFor(stream_, wanted);
  }

  // The buffer being filled, of blockSize() bytes.
  char* block() { return fill_; }
  std::size_t blockSize() const { return block_size_; }

  // Hands the first n bytes of block() over, to be written after every block
  // handed over before, and makes the other buffer block(). It first waits
  // for that buffer's own write to end, so a failure shows here one block
  // after the block that failed. After a failure nothing more is written.
  // Returns status().
  Status const& submit(std::size_t n);

  // Writes the first n bytes of block() after every block handed over, and
  // waits until all of them are written. With no block handed over before,
  // the caller writes them itself, so short output starts no thread.
  // Returns status().
  Status const& finish(std::size_t n);

  // Waits until every block handed over is written. Returns status().
  Status const& wait();

  // Writes the n bytes at data after every block handed over, in the
  // caller, and returns once they are written; block() is left as it was.
  // After a failure nothing more is written. Returns status().
  Status const& writeDirect(char const* data, std::size_t n);

  // The first failed write, as of the last submit, finish or wait; ok()
  // when none has failed.
  Status const& status() const { return status_; }

 private:
  // Writes the pending block and keeps the first failure in written_error_.
  void writePending();
  // Writes n bytes at data, after reserving their space; the system's error
  // code, or 0.
  int writeBytes(char const* data, std::size_t n);
  // Writes the first n bytes of block() in the caller; no block is in hand.
  Status const& writeHere(std::size_t n);
  // Takes the writing side's first failure, if any, into status_.
  void takeWrittenError();
  // Hands the first n bytes of fill_ to the writing thread, started at the
  // first call. Where the system cannot start one, the block is written
  // here, before handOver returns, and so is every later one.
  void handOver(std::size_t n);
  // Returns once no block is in hand; what the thread wrote is then the
  // caller's to read.
  void waitForWrite();
  void writeLoop();  // the writing thread's

  std::FILE* stream_;
  WritableFile* file_ = nullptr;
  std::size_t const block_size_;
  std::unique_ptr<char[]> first_;
  std::unique_ptr<char[]> second_;
  char* fill_;
  std::string const name_;
  SpaceReservation reservation_ = SpaceReservation::kNone;
  Status status_;

  // The writing side: the thread's own while a block is in hand, the
  // caller's after waitForWrite.
  char const* pending_ = nullptr;
  std::size_t pending_size_ = 0;
  int written_error_ = 0;

  bool started_ = false;
  std::thread thread_;
  std::mutex mu_;  // guards what follows
  std::condition_variable changed_;
  bool in_hand_ = false;  // a block is handed over and not yet written
  bool stopping_ = false;
};

}  // namespace acesso

#endif  // ACESSO_IO_BLOCK_WRITER_H_
