// Where files are not mapped: every file is read another way.
#include "port/mapped_file.h"

MappedFile::Opened MappedFile::open(char const*) { return Opened::kNotMapped; }

bool MappedFile::read(unsigned char*, std::uint64_t, std::size_t) {
  return false;
}

void MappedFile::willRead(std::uint64_t, std::size_t) {}

void MappedFile::close() {}

void refuseMappingsForTesting(bool) {}
