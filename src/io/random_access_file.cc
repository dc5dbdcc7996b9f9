#include "io/random_access_file.h"

#include <cerrno>
#include <string>

bool RandomAccessFile::open(char const* path) {
  close();
  error_ = 0;
  switch (mapped_.open(path)) {
    case MappedFile::Opened::kMapped:
      mapped_open_ = true;
      return true;
    case MappedFile::Opened::kFailed:
      error_ = mapped_.error();
      return false;
    case MappedFile::Opened::kNotMapped:
      break;
  }
  if (stream_.open(path)) return true;
  error_ = stream_.error();
  return false;
}

bool RandomAccessFile::openDescriptor(int descriptor) {
  close();
  error_ = 0;
  switch (mapped_.openDescriptor(descriptor)) {
    case MappedFile::Opened::kMapped:
      mapped_open_ = true;
      return true;
    case MappedFile::Opened::kFailed:
      error_ = mapped_.error();
      return false;
    case MappedFile::Opened::kNotMapped:
      break;
  }
  std::string const name = descriptorName(descriptor);
  if (!name.empty() && stream_.open(name.c_str())) return true;
  error_ = name.empty() ? EBADF : stream_.error();
  return false;
}

unsigned char const* RandomAccessFile::refuse() {
  error_ = EINVAL;
  return nullptr;
}

unsigned char const* RandomAccessFile::failed() {
  error_ = mapped_open_ ? mapped_.error() : stream_.error();
  return nullptr;
}

void RandomAccessFile::close() {
  mapped_.close();
  stream_.close();
  mapped_open_ = false;
}
