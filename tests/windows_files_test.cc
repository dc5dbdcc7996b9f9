// SPDX-License-Identifier: MIT
#include "port/windows_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "port/windows_prologue.h"

namespace acesso {

namespace {

// Several system codes share one errno, so callers can't tell a sharing violation from denied
// access; ERROR_INVALID_FUNCTION expects the general EIO.
TEST(WindowsFilesTest, Win32ErrorsAreTheirErrnoValues) {
  struct Case {
    unsigned long code;
    int error;
  } const cases[] = {
      {ERROR_DISK_FULL, ENOSPC},
      {ERROR_HANDLE_DISK_FULL, ENOSPC},
      {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_SHARING_VIOLATION, EACCES},
      {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_FILE_EXISTS, EEXIST},
      {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
      {ERROR_BROKEN_PIPE, EPIPE},
      {ERROR_NO_DATA, EPIPE},
      {ERROR_INVALID_FUNCTION, EIO},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(errnoOfWin32(c.code), c.error);
  }
}

// The runtime leaves a full disk as EINVAL: the system's own code says it.
TEST(WindowsFilesTest, RuntimeFailureOnAFullDiskIsNoSpace) {
  // In the last row both codes are zero, yet a failure must still yield a nonzero error, EIO.
  struct Case {
    unsigned long code;
    int runtime_errno;
    int error;
  } const cases[] = {
      {ERROR_DISK_FULL, EINVAL, ENOSPC},
      {ERROR_HANDLE_DISK_FULL, EINVAL, ENOSPC},
      {ERROR_ACCESS_DENIED, EACCES, EACCES},
      {0, 0, EIO},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.code);
    // Both values are set right before the call, after the trace, so no other library call can
    // overwrite them.
    _doserrno = c.code;
    errno = c.runtime_errno;
    EXPECT_EQ(runtimeError(), c.error);
  }
}

TEST(WindowsFilesTest, LongNamesTakeTheLongForm) {
  // 300 characters exceed the classic MAX_PATH limit of 260.
  std::string const long_name(300, 'n');
  EXPECT_EQ(widePath("a.dsk"), L"a.dsk");
  EXPECT_EQ(widePath("NUL"), L"NUL");
  std::wstring const relative = widePath(long_name.c_str());
  EXPECT_EQ(relative.rfind(L"\\\\?\\", 0), 0u);
  // The middle depends on the current directory, so only the tail is compared: one separator plus
  // 300 letters makes 301.
  EXPECT_EQ(relative.substr(relative.size() - 301),
            L"\\" + std::wstring(300, L'n'));
  std::wstring const share =
      widePath(("\\\\server\\share\\" + long_name).c_str());
  EXPECT_EQ(share, L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'n'));
  // Windows doesn't normalise paths after this prefix, so slashes and ".." must be resolved
  // beforehand.
  std::wstring const dotted = widePath(("C:/a/../" + long_name).c_str());
  EXPECT_EQ(dotted, L"\\\\?\\C:\\" + std::wstring(300, L'n'));
  std::wstring const prefixed = L"\\\\?\\C:\\" + std::wstring(300, L'n');
  // An existing prefix must not be doubled.
  EXPECT_EQ(widePath(("\\\\?\\C:\\" + long_name).c_str()), prefixed);
}

}  // namespace

}  // namespace acesso
