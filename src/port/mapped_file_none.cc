// SPDX-License-Identifier: MIT
// Where files are not mapped (Windows, and any build that asks for the
// portable reads): every file opens unmapped and is read another way.
#include <string>

#include "port/mapped_file.h"

namespace acesso {

Status MappedFile::open(char const*) {
  mapped_ = false;
  return Status();
}

Status MappedFile::openDescriptor(int, char const*) {
  mapped_ = false;
  return Status();
}

bool MappedFile::read(unsigned char*, std::uint64_t, std::size_t) {
  return false;
}

bool MappedFile::guarded(void (*fn)(void*), void* context) {
  fn(context);
  return true;
}

bool MappedFile::stillReaches(std::uint64_t) { return false; }

void MappedFile::willRead(std::uint64_t, std::size_t) {}

void MappedFile::close() {}

// POSIX systems name an open descriptor /dev/fd/N; Windows, where the data
// file is never held for reading, names none.
std::string descriptorName(int descriptor) {
#ifdef _WIN32
  (void)descriptor;
  return std::string();
#else
  return "/dev/fd/" + std::to_string(descriptor);
#endif
}

}  // namespace acesso
