// Where files are not mapped: every file is read another way.
#include "port/mapped_file.h"

#include <string>

namespace acesso {

MappedFile::Opened MappedFile::open(char const*) { return Opened::kNotMapped; }

MappedFile::Opened MappedFile::openDescriptor(int) {
  return Opened::kNotMapped;
}

bool MappedFile::read(unsigned char*, std::uint64_t, std::size_t) {
  return false;
}

void MappedFile::willRead(std::uint64_t, std::size_t) {}

void MappedFile::close() {}

void refuseMappingsForTesting(bool) {}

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
