// SPDX-License-Identifier: MIT
#include "io/input_file.h"

#include <cassert>
#include <cerrno>
#include <cstring>

#include "port/console_platform.h"
#include "port/input_open.h"

namespace acesso {

InputFile::InputFile(std::size_t buffer_size)
    : size_(buffer_size), buffer_(new char[buffer_size]) {
  pos_ = end_ = buffer_.get();
}

InputFile::~InputFile() { close(); }

bool InputFile::namesStandardInput(char const* path) {
  return std::strcmp(path, "-") == 0;
}

char const* InputFile::messageName(char const* path) {
  return namesStandardInput(path) ? "standard input" : path;
}

Status InputFile::open(char const* path, ByteOrderMark mark) {
  close();
  name_ = messageName(path);
  status_ = Status();
  eof_ = false;
  at_start_ = true;
  wait_for_writer_ = false;
  skip_mark_ = mark == ByteOrderMark::kSkipped;
  pos_ = end_ = buffer_.get();
  standard_input_ = namesStandardInput(path);
  interactive_ = standard_input_ && isTerminal(stdin);
  regular_ = false;
  errno = 0;
  if (standard_input_) {
    if (Status const closed = standardInputStatus(); !closed.ok()) {
      status_ = closed;
      return status_;
    }
    // A console keeps its text mode, in which Ctrl-Z ends the input.
    file_ = stdin;
    if (!interactive_) readStandardInputAsBytes();
  } else {
    file_ = openToRead(path);
  }
  if (file_ == nullptr) {
    status_ = Status::Error(lastError(), name_);
    return status_;
  }
  // A terminal is read a line at a time through the stream's own buffer,
  // which takes what one read gives; elsewhere that buffer would only copy
  // every byte twice.
  if (interactive_) return status_;
  regular_ = isRegularFile(file_);
  std::setvbuf(file_, nullptr, _IONBF, 0);
  // A named file whose first read would wait now (a FIFO that no writer
  // has written to yet, a terminal) is read when its bytes are wanted, so
  // that opening it waits for nothing.
  if (!standard_input_ && !readsNeverWait(file_) && readMayWait(file_)) {
    wait_for_writer_ = true;
    return status_;
  }
  refill();
  return status_;
}

Status InputFile::standardInputStatus() {
  if (startedClosed(stdin)) {
    return Status::Error(EBADF, messageName("-"));
  }
  return Status();
}

bool InputFile::mayWait() const {
  return file_ != nullptr && !eof_ && !regular_ && readMayWait(file_);
}

bool InputFile::refill() {
  pos_ = end_ = buffer_.get();
  if (file_ == nullptr || eof_ || !status_.ok()) return false;
  if (!at_start_) return readBlock();
  at_start_ = false;
  if (wait_for_writer_) waitForWriter(file_);
  bool const more = readBlock();
  if (!skip_mark_) return more;
  static constexpr char kMark[] = "\xef\xbb\xbf";
  constexpr std::size_t kMarkSize = sizeof kMark - 1;
  // A pipe's first read may give a part of the mark: the rest is read after
  // it, as far as the buffer has room.
  auto const held = [this] { return static_cast<std::size_t>(end_ - pos_); };
  while (!interactive_ && held() < kMarkSize && held() < size_ && !eof_ &&
         status_.ok() && std::memcmp(pos_, kMark, held()) == 0) {
    char* const at = buffer_.get() + (end_ - buffer_.get());
    end_ += readInto(at, size_ - held());
  }
  if (held() >= kMarkSize && std::memcmp(pos_, kMark, kMarkSize) == 0) {
    pos_ += kMarkSize;
    // A block of the mark alone is no block: the next one follows it.
    if (pos_ == end_) return refill();
    return true;
  }
  return end_ != pos_;
}

bool InputFile::readBlock() {
  if (interactive_) return refillLine();
  end_ += readInto(buffer_.get(), size_);
  return end_ != pos_;
}

std::size_t InputFile::read(char* dst, std::size_t n) {
  // The first block, where open() left it unread, is read into the buffer:
  // the mark is skipped there.
  if (at_start_) refill();
  std::size_t const held = static_cast<std::size_t>(end_ - pos_);
  std::size_t const given = held < n ? held : n;
  std::memcpy(dst, pos_, given);
  pos_ += given;
  if (given == n || file_ == nullptr || eof_ || !status_.ok()) return given;
  // Input that comes as it is written gives what it holds before it waits.
  if (given > 0 && !regular_) return given;
  return given + readInto(dst + given, n - given);
}

void InputFile::unread(char const* data, std::size_t n) {
  std::size_t const rest = static_cast<std::size_t>(end_ - pos_);
  assert(n + rest <= size_);
  std::size_t const before = static_cast<std::size_t>(pos_ - buffer_.get());
  if (before >= n) {
    // Bytes that read() gave from the buffer go back where they were.
    std::memmove(buffer_.get() + before - n, data, n);
    pos_ -= n;
    return;
  }
  std::memmove(buffer_.get() + n, pos_, rest);
  std::memcpy(buffer_.get(), data, n);
  pos_ = buffer_.get();
  end_ = pos_ + n + rest;
}

std::size_t InputFile::readInto(char* at, std::size_t room) {
  if (!regular_) {
    // One read, which gives what has come: the stream's own read would go
    // on until it has room bytes, and hold back every line until then.
    errno = 0;
    std::ptrdiff_t const got = readSome(file_, at, room);
    if (got < 0) {
      status_ = Status::Error(lastError(), name_);
      return 0;
    }
    if (got == 0) eof_ = true;
    return static_cast<std::size_t>(got);
  }
  std::size_t n = 0;
  while (n < room) {
    errno = 0;
    n += std::fread(at + n, 1, room - n, file_);
    if (n == room) break;
    if (!std::ferror(file_)) {
      eof_ = true;
      break;
    }
    // A read that a signal interrupts is no read error: it goes on.
    if (errno != EINTR) {
      status_ = Status::Error(lastError(), name_);
      break;
    }
    std::clearerr(file_);
  }
  return n;
}

bool InputFile::refillLine() {
  char* const begin = buffer_.get();
  char* p = begin;
  while (p != begin + size_) {
    errno = 0;
    int const c = std::getc(file_);
    if (c == EOF) {
      if (!std::ferror(file_)) {
        eof_ = true;
        break;
      }
      // A wait for the line that a signal interrupts goes on, and so does
      // one at a terminal set not to wait, once a byte has come.
      if (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) &&
                             waitUntilReadable(file_))) {
        std::clearerr(file_);
        continue;
      }
      status_ = Status::Error(lastError(), name_);
      break;
    }
    *p++ = static_cast<char>(c);
    if (c == '\n') break;
  }
  end_ = p;
  return p != begin;
}

void InputFile::close() {
  if (file_ != nullptr && !standard_input_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace acesso
