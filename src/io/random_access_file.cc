/*
 * Opening tries the mapping first and falls back to the stream only on kNotMapped; kFailed ends
 * the attempt with the mapping's error. The flag mapped_open_ then decides which of the two serves
 * size(), read() and the error of a failed read.
 */
#include "io/random_access_file.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace acesso {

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
  // Where the mapping has not told (no mapping on this system), a FIFO is
  // kept from the stream's open, which would wait for a writer.
  std::error_code unknown;
  // The error_code overload does not throw: a path whose type can't be told goes on to the
  // stream's open, which supplies the error.
  std::filesystem::file_type const type =
      std::filesystem::status(path, unknown).type();
  if (type == std::filesystem::file_type::fifo ||
      type == std::filesystem::file_type::socket) {
    // With size() now 0, a read of one byte or more is refused.
    empty_ = true;
    return true;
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
  // Without a name the stream was never tried, so its error would say nothing about this call.
  error_ = name.empty() ? EBADF : stream_.error();
  return false;
}

unsigned char const* RandomAccessFile::refuse() {
  // With size() 100, 20 bytes at offset 90 end here, as 20 > 100 - 90.
  error_ = EINVAL;
  return nullptr;
}

unsigned char const* RandomAccessFile::failed() {
  error_ = mapped_open_ ? mapped_.error() : stream_.error();
  return nullptr;
}

// Leaves error_ as it is; both opens clear it after calling this.
void RandomAccessFile::close() {
  mapped_.close();
  stream_.close();
  mapped_open_ = false;
  empty_ = false;
}

}  // namespace acesso
