// SPDX-License-Identifier: MIT
// InputFile: a file, or standard input, read front to back through a fixed
// buffer from the file that it opens and owns, with the first failure of
// the open or of a read kept as its status.
#ifndef ACESSO_IO_INPUT_FILE_H_
#define ACESSO_IO_INPUT_FILE_H_

#include <cstddef>
#include <memory>
#include <string>

#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

class InputFile {
 public:
  // Small enough to stay in the processor's cache between the system's copy
  // into it and the parsing; larger blocks measure slower.
  static constexpr std::size_t kDefaultBufferSize = 1 << 16;

  // Files are opened through file_system, which must outlive the object.
  explicit InputFile(std::size_t buffer_size = kDefaultBufferSize,
                     FileSystem& file_system = FileSystem::system());
  ~InputFile();
  InputFile(InputFile const&) = delete;
  InputFile& operator=(InputFile const&) = delete;

  // What open() does with a UTF-8 byte-order mark (EF BB BF) at the very
  // start of the file: a text file skips it, as if it were not there; the
  // bytes of any other file are all read.
  enum class ByteOrderMark { kRead, kSkipped };

  // Opens path in binary mode, without waiting (FileSystem::openToRead: a
  // FIFO opens whether a writer has it or not), and reads the first block
  // where that does not wait (a regular file; a directory, which fails
  // here; a pipe that holds bytes), so that a name that opens but cannot be
  // read fails here, before any output. Elsewhere the first block is read
  // when the first bytes are asked for, after a FIFO's writer has come
  // (ReadableFile::waitForWriter). A failure's Status names the file as
  // messages do (messageName). The name "-" stands for standard input,
  // read from where it stands and left open by close(); a standard input
  // that the program started without fails to open (standardInputStatus).
  // When that is a terminal, nothing is read ahead: each block is what one
  // read of a line typed gives, up to its line end, or less at the buffer's
  // size or at the end of the input (Ctrl-D). Any other input that is no
  // regular file (a pipe, a FIFO, a terminal or a socket by name) is read
  // one system read at a time, so that each block is what has come so far;
  // a regular file fills each block. The mark is looked for in the first
  // block, which holds it whole unless the buffer is smaller than it or the
  // first read gives less.
  Status open(char const* path, ByteOrderMark mark = ByteOrderMark::kRead);

  // EBADF, naming standard input, when the program started with standard
  // input closed: what stands there is a placeholder (prepareStandardStreams)
  // with nothing to read. Ok otherwise.
  static Status standardInputStatus();

  // Whether path is "-", standard input.
  static bool namesStandardInput(char const* path);
  // How a message names the file of path: "standard input" for "-", path
  // itself otherwise.
  static char const* messageName(char const* path);

  // True when the file is standard input on a terminal: each refill then
  // waits for a line typed.
  bool interactive() const { return interactive_; }

  // True when the file is a regular file, whose reads never wait.
  bool regular() const { return regular_; }

  // True when the next refill could wait for bytes that are not there yet
  // (readMayWait): a pipe or a terminal that has given all it holds for
  // now. A caller with work in hand hands it on first.
  bool mayWait() const;

  // The unread bytes of the current block: [begin(), end()).
  char const* begin() const { return pos_; }
  char const* end() const { return end_; }
  void advance(char const* to) { pos_ = to; }

  // Reads the next block. False at the end of the file or on a read error;
  // status() tells which. An open or a read that a signal interrupts is no
  // error: it is tried again, and so is one of an input set not to wait
  // (O_NONBLOCK), once bytes have come.
  bool refill();

  // Gives up to n bytes at dst: the unread bytes of the current block
  // first, then bytes read from the file straight into dst, without a
  // copy. From a regular file it gives n bytes but at the end of the file
  // or at a read error (status() tells which). Elsewhere it makes no read
  // when there are unread bytes, and at most one when there are none, so
  // that it never waits while it holds bytes: fewer than n bytes is then no
  // end, and atEnd() tells one. Returns how many it gave. Not for a
  // terminal, whose reads are lines.
  std::size_t read(char* dst, std::size_t n);

  // True once the end of the file has been read and every byte given.
  bool atEnd() const { return eof_ && pos_ == end_; }

  // Puts back the last n bytes that read() gave, which are at data, to be
  // read first again; n and the unread bytes together fit in capacity().
  // A reader that reads straight into memory of its own (the load's
  // blocks) gives back what follows its last whole line this way.
  void unread(char const* data, std::size_t n);

  // The buffer's size: the most bytes that the current block can hold.
  std::size_t capacity() const { return size_; }

  // The first failure of open() or refill(), kept after close(); ok() when
  // there is none.
  Status const& status() const { return status_; }
  void close();

 private:
  // refill()'s reading of the next block; whether it gave bytes.
  bool readBlock();
  // Reads up to room bytes to at, to the end of the file or a read error,
  // or (no regular file) with one read; returns how many it read.
  std::size_t readInto(char* at, std::size_t room);

  FileSystem& file_system_;
  std::size_t const size_;
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<ReadableFile> file_;
  bool standard_input_ = false;
  bool interactive_ = false;
  bool regular_ = false;
  char const* pos_ = nullptr;
  char const* end_ = nullptr;
  bool eof_ = false;
  // The first block is not read yet: the mark is skipped there, and a
  // FIFO's writer waited for first.
  bool at_start_ = false;
  bool wait_for_writer_ = false;
  bool skip_mark_ = false;
  std::string name_;  // as messages show it
  Status status_;
};

}  // namespace acesso

#endif  // ACESSO_IO_INPUT_FILE_H_
