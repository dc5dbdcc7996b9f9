// SPDX-License-Identifier: MIT
#include "test_files.h"

#ifdef _WIN32
#include "port/windows_prologue.h"
// After windows.h, which it needs.
#include <winioctl.h>
#endif

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace acesso {

namespace fs = std::filesystem;

// create_directory returns false when the name is already a directory, so the loop draws another
// number and never adopts a directory that it did not make. Other failures throw at once.
TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  fs::path const base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("acesso-test-" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  // With an error code, a failed removal is ignored; an exception leaving a destructor would end
  // the whole test program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::FILE* temporaryFile() {
#ifdef _WIN32
  // "D": the C runtime deletes the file when it is closed.
  std::random_device seed;
  std::mt19937_64 random(seed());
  fs::path const path =
      fs::temp_directory_path() / ("acesso-tmp-" + std::to_string(random()));
  return _wfopen(path.c_str(), L"w+bD");
#else
  return std::tmpfile();
#endif
}

void extendSparse(fs::path const& path, std::uintmax_t size) {
#ifdef _WIN32
  // The file must already exist, and the share mode of 0 makes this open fail while another handle
  // has it open.
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + path.string());
  }
  DWORD ignored = 0;
  // A file system without sparse files refuses this; the size still works.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored,
                  nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile puts the end at the current file position, so the move comes first, and a failed
  // move leaves the size alone.
  bool const ok =
      SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  // Closed before the throw, so that a failure does not leak the handle.
  CloseHandle(file);
  if (!ok) throw std::runtime_error("cannot extend " + path.string());
#else
  fs::resize_file(path, size);
#endif
}

#ifdef _WIN32
HeldOpenFile::HeldOpenFile(fs::path const& path)
    : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
  // A throw here means that the destructor never runs, so it only ever closes a valid handle.
  if (handle_ == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + path.string());
  }
}

HeldOpenFile::~HeldOpenFile() { CloseHandle(handle_); }
#endif

void writeFile(fs::path const& path, std::string const& bytes) {
  // Binary mode keeps an LF one byte on Windows too. A failed open also ends in the throw below,
  // since the stream stays failed through the write.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(fs::path const& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  // An empty file sets the fail bit of bytes here, but str() still returns the empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

std::string recordLine(std::string const& matricula, std::string const& nome,
                       std::string const& endereco, char periodo) {
  auto column = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  // 7 + 32 + 32 + 1 = 72 bytes, without a line end, which the caller adds. "Ana" gets 29 spaces.
  return column(matricula, 7) + column(nome, 32) + column(endereco, 32) +
         periodo;
}

}  // namespace acesso
