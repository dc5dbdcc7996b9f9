// SPDX-License-Identifier: MIT
// Scratch files for the fuzz targets that read through the program's file
// classes: one private directory per process, removed when the process ends.
#ifndef ACESSO_FUZZ_FUZZ_FILES_H_
#define ACESSO_FUZZ_FUZZ_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "port/file_system.h"

namespace acesso {

// The path of name inside the process's scratch directory.
std::string scratchPath(char const* name);

// Replaces the file's content with the bytes; aborts when that fails, since
// a target that cannot lay out its input tests nothing.
void writeScratch(std::string const& path, std::uint8_t const* data,
                  std::size_t size);

// The block size that a reader target uses, taken from its input's first
// byte: 1 to 15 bytes, so that block boundaries fall everywhere, or the
// program's own size when the byte is a multiple of 16.
std::size_t blockSizeFrom(std::uint8_t byte);

// The null device, opened once and kept: where a target's text goes, and
// what its pauses read, when only what the run does to memory is watched.
WritableFile& nullOutput();
ReadableFile& nullInput();

}  // namespace acesso

#endif  // ACESSO_FUZZ_FUZZ_FILES_H_
