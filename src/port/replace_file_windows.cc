// ReplacingFile's system calls on Windows: CreateFile with CREATE_NEW,
// MoveFileEx with MOVEFILE_REPLACE_EXISTING and DeleteFile.
#ifndef NOMINMAX
#define NOMINMAX  // windows.h defines no min and max macros
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "port/replace_file_platform.h"

namespace {

// The errno value closest to a Win32 error code.
int errnoOf(DWORD code) {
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
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

}  // namespace

// Symbolic links are not followed here: on Windows they need privileges to
// make and are rare, and the rename over one replaces the link itself.
ReplaceTarget findReplaceTarget(char const* name) {
  ReplaceTarget target;
  target.path = name;
  HANDLE const handle = CreateFileA(
      name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD const code = GetLastError();
    bool const missing =
        code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    target.kind = missing ? ReplaceTarget::kMissing : ReplaceTarget::kOther;
    return target;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool const regular = GetFileType(handle) == FILE_TYPE_DISK &&
                       GetFileInformationByHandle(handle, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(handle);
  target.kind = regular ? ReplaceTarget::kRegular : ReplaceTarget::kOther;
  return target;
}

std::FILE* createExclusive(std::string const& path, ReplaceTarget const&,
                           int* error) {
  // FILE_SHARE_DELETE lets the interrupt handler remove the file while it
  // is open here.
  HANDLE const handle =
      CreateFileA(path.c_str(), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = errnoOf(GetLastError());
    return nullptr;
  }
  int const fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle),
                                 _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    *error = EMFILE;
    CloseHandle(handle);
    DeleteFileA(path.c_str());
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    *error = errno != 0 ? errno : ENOMEM;
    _close(fd);
    DeleteFileA(path.c_str());
  }
  return file;
}

bool isNoCreateError(int error) { return error == EACCES; }

int renameOver(std::string const& from, std::string const& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return 0;
  }
  return errnoOf(GetLastError());
}

void removeFile(std::string const& path) { DeleteFileA(path.c_str()); }
