// SPDX-License-Identifier: MIT
// Helpers for tests that work on real files: a temporary directory removed at
// the end of the test, and whole-file reads and writes of byte strings.
#ifndef ACESSO_TESTS_TEST_FILES_H_
#define ACESSO_TESTS_TEST_FILES_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace acesso {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(TempDir const&) = delete;
  TempDir& operator=(TempDir const&) = delete;

  std::filesystem::path const& path() const { return path_; }
  std::filesystem::path operator/(std::string const& name) const {
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

// An unnamed temporary file open for reading and writing in binary mode,
// removed when closed, or null. std::tmpfile, except on Windows: there the C
// runtime puts that file in the root of the drive, where only an
// administrator may write, so it goes to the user's temporary directory.
std::FILE* temporaryFile();

// Makes the file size bytes long, the new bytes a hole that takes no disk
// space where the file system allows it. On Windows the file is first marked
// sparse: NTFS otherwise writes out every zero before a write past them, and
// std::filesystem::resize_file there refuses a size above the free space.
void extendSparse(std::filesystem::path const& path, std::uintmax_t size);

#ifdef _WIN32
// Windows only: the file at path held open while this lives, shared with no
// one, as another program may hold it.
class HeldOpenFile {
 public:
  explicit HeldOpenFile(std::filesystem::path const& path);
  ~HeldOpenFile();
  HeldOpenFile(HeldOpenFile const&) = delete;
  HeldOpenFile& operator=(HeldOpenFile const&) = delete;

 private:
  void* handle_;
};
#endif

void writeFile(std::filesystem::path const& path, std::string const& bytes);
std::string readFile(std::filesystem::path const& path);

// A record line in the student file's columns: each text padded with spaces
// to its width (or cut to it), then the period character.
std::string recordLine(std::string const& matricula, std::string const& nome,
                       std::string const& endereco, char periodo);

}  // namespace acesso

#endif  // ACESSO_TESTS_TEST_FILES_H_
