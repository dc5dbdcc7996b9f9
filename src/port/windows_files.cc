// SPDX-License-Identifier: MIT
#include "port/windows_files.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "port/windows_prologue.h"

namespace acesso {

namespace {

// The first call has no buffer and only returns the length needed, which counts the closing null
// because -1 is passed; 0 means failure.
std::wstring wideOf(char const* name) {
  int const n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::vector<wchar_t> wide(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n);
  return std::wstring(wide.data());
}

bool startsWith(std::wstring const& text, wchar_t const* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// wide made absolute, with "." and ".." resolved and '/' made '\\', as the
// short form's calls would take it; "" where that fails.
std::wstring fullPathOf(std::wstring const& wide) {
  DWORD const n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::wstring();
  std::vector<wchar_t> full(n);
  DWORD const got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  // A first result counts the closing null and a successful second one doesn't: for "C:\a", n is 5
  // and got is 4. So got >= n means the path outgrew the buffer between the calls.
  if (got == 0 || got >= n) return std::wstring();
  return std::wstring(full.data(), got);
}

}  // namespace

std::wstring widePath(char const* name) {
  std::wstring const wide = wideOf(name);
  if (wide.empty() || startsWith(wide, L"\\\\?\\") ||
      startsWith(wide, L"\\\\.\\")) {
    return wide;
  }
  std::wstring const full = fullPathOf(wide);
  // The full length decides, so a 20-character name in a 240-character directory takes the long
  // form. A failed fullPathOf gives length 0 and leaves the name as it is.
  if (full.size() < kLongPathFrom || startsWith(full, L"\\\\.\\") ||
      startsWith(full, L"\\\\?\\")) {
    return wide;
  }
  // This must follow the device and prefix tests, whose forms also start with two backslashes.
  // "\\srv\share\f" becomes "\\?\UNC\srv\share\f".
  if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The result is never 0: even code 0 gives EIO.
int errnoOfWin32(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// Call it straight after the failure, since later runtime calls may overwrite both values.
int runtimeError() {
  // The runtime keeps the system's own code of the failure beside errno.
  unsigned long const code = _doserrno;
  if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) return ENOSPC;
  return errno != 0 ? errno : EIO;
}

}  // namespace acesso
