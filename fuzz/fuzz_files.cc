// SPDX-License-Identifier: MIT
#include "fuzz_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "fuzz_check.h"
#include "io/input_file.h"

namespace acesso {

namespace fs = std::filesystem;

namespace {

// Empty until scratchPath makes the directory, which is how scratchPath knows its first call.
fs::path& directory() {
  static fs::path path;
  return path;
}

void removeDirectory() {
  // With an error code, remove_all reports a failed removal there instead of throwing out of an
  // exit handler.
  std::error_code ignored;
  fs::remove_all(directory(), ignored);
}

}  // namespace

std::string scratchPath(char const* name) {
  if (directory().empty()) {
    std::string pattern =
        (fs::temp_directory_path() / "acesso-fuzz-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in pattern itself, so pattern then holds the
    // real path.
    if (mkdtemp(pattern.data()) == nullptr) check(false, "mkdtemp");
    directory() = pattern;
    // Registered after directory() has built its static path, so at exit the handler runs before
    // that path is destroyed.
    std::atexit(removeDirectory);
  }
  return (directory() / name).string();
}

void writeScratch(std::string const& path, std::uint8_t const* data,
                  std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  check(file != nullptr, "cannot create a scratch file");
  bool const written = size == 0 || std::fwrite(data, 1, size, file) == size;
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // also reports bytes that fail only when flushed.
  check(std::fclose(file) == 0 && written, "cannot write a scratch file");
}

std::size_t blockSizeFrom(std::uint8_t byte) {
  // Only the low four bits count: 0x23 and 0x13 both give 3, 0x20 the default, which leaves bit
  // 0x10 free for line_reader_fuzz's own choice.
  return byte % 16 == 0 ? InputFile::kDefaultBufferSize : byte % 16u;
}

WritableFile& nullOutput() {
  // Opened on the first call and shared by later inputs; check aborts on failure, so the pointer
  // is set whenever it is dereferenced.
  static std::unique_ptr<WritableFile> const file = [] {
    std::unique_ptr<WritableFile> opened;
    check(FileSystem::system()
              .openToWrite("/dev/null", WriteOpen::kEmptied, &opened)
              .ok(),
          "/dev/null");
    return opened;
  }();
  return *file;
}

ReadableFile& nullInput() {
  static std::unique_ptr<ReadableFile> const file = [] {
    std::unique_ptr<ReadableFile> opened;
    check(FileSystem::system().openToRead("/dev/null", "/dev/null", &opened).ok(),
          "/dev/null");
    return opened;
  }();
  return *file;
}

}  // namespace acesso
