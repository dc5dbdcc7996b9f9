// SPDX-License-Identifier: MIT
#include "io/input_file.h"

#include <cassert>
#include <cerrno>
#include <cstring>

#include "i18n/translate.h"
#include "io/file_names.h"
#include "port/console_platform.h"
#include "port/file_system.h"

namespace acesso {

InputFile::InputFile(std::size_t buffer_size, FileSystem& file_system)
    : file_system_(file_system),
      size_(buffer_size),
      buffer_(new char[buffer_size]) {
  pos_ = end_ = buffer_.get();
}

InputFile::~InputFile() { close(); }

bool InputFile::namesStandardInput(char const* path) {
  return std::strcmp(path, kStandardInput) == 0;
}

char const* InputFile::messageName(char const* path) {
  return namesStandardInput(path) ? tr("standard input") : path;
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
  regular_ = false;
  interactive_ = false;
  if (standard_input_) {
    status_ = standardInputStatus();
    if (status_.ok()) {
      status_ = file_system_.openStandardInput(name_, &file_);
    }
  } else {
    status_ = file_system_.openToRead(path, name_, &file_);
  }
  if (!status_.ok()) {
    file_.reset();
    return status_;
  }
  FileKind const kind = file_->kind();
  regular_ = kind == FileKind::kRegular;
  interactive_ = standard_input_ && kind == FileKind::kTerminal;
  // A named file whose first read would wait now (a FIFO that no writer
  // has written to yet, a terminal) is read when its bytes are wanted, so
  // that opening it waits for nothing. Standard input is read at once, as
  // a run that reads it has nothing to show before its first bytes.
  bool const never_waits = regular_ || kind == FileKind::kDirectory;
  if (interactive_ ||
      (!standard_input_ && !never_waits && file_->readMayWait())) {
    wait_for_writer_ = !interactive_;
    return status_;
  }
  refill();
  return status_;
}

Status InputFile::standardInputStatus() {
  if (startedClosed(StandardStream::kInput)) {
    return Status::Error(EBADF, messageName(kStandardInput));
  }
  return Status();
}

bool InputFile::mayWait() const {
  return file_ != nullptr && !eof_ && !regular_ && file_->readMayWait();
}

bool InputFile::refill() {
  pos_ = end_ = buffer_.get();
  if (file_ == nullptr || eof_ || !status_.ok()) return false;
  if (!at_start_) return readBlock();
  at_start_ = false;
  if (wait_for_writer_) file_->waitForWriter();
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
  // A regular file fills the room; anything else gives one read, what has
  // come, so that no line is held back until more has come after it. At a
  // terminal that is the line typed.
  std::size_t n = 0;
  while (n < room) {
    std::size_t got = 0;
    Status const read = file_->read(at + n, room - n, &got);
    if (!read.ok()) {
      status_ = read;
      break;
    }
    n += got;
    if (got == 0) {
      eof_ = true;
      break;
    }
    if (!regular_) break;
  }
  return n;
}

void InputFile::close() { file_.reset(); }

}  // namespace acesso
