// ReplacingFile's system calls on Windows: CreateFile with CREATE_NEW,
// MoveFileEx with MOVEFILE_REPLACE_EXISTING and DeleteFile, each on the new
// file's name within the data file's directory. Owners, permission bits and
// sticky directories are POSIX matters: the system's own refusals stand.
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

#include "port/interrupt_cleanup.h"
#include "port/replace_file_platform.h"

namespace acesso {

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

// The new file's path: name within target's directory.
std::string pathOf(ReplaceTarget const& target, std::string const& name) {
  return target.directory + name;
}

}  // namespace

// Symbolic links are not followed here: on Windows they need privileges to
// make and are rare, and the rename over one replaces the link itself.
ReplaceTarget findReplaceTarget(char const* name) {
  ReplaceTarget target;
  target.path = name;
  std::string::size_type const separator = target.path.find_last_of("/\\:");
  target.directory = separator == std::string::npos
                         ? std::string()
                         : target.path.substr(0, separator + 1);
  target.base = target.path.substr(target.directory.size());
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

int checkWritable(ReplaceTarget const&) { return 0; }

bool renameRefused(ReplaceTarget const&) { return false; }

int openDirectory(ReplaceTarget const&, int*) { return 0; }

void closeDirectory(int) {}

std::FILE* createExclusive(int, ReplaceTarget const& target,
                           std::string const& name, int* error) {
  std::string const path = pathOf(target, name);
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
    return nullptr;
  }
  if (!armInterruptCleanup(-1, path.c_str())) {
    std::fclose(file);
    DeleteFileA(path.c_str());
    *error = ENAMETOOLONG;
    return nullptr;
  }
  return file;
}

bool isNoCreateError(int error) { return error == EACCES; }

int renameOver(int, ReplaceTarget const& target, std::string const& name) {
  if (MoveFileExA(pathOf(target, name).c_str(), target.path.c_str(),
                  MOVEFILE_REPLACE_EXISTING)) {
    return 0;
  }
  return errnoOf(GetLastError());
}

void removeFile(int, ReplaceTarget const& target, std::string const& name) {
  DeleteFileA(pathOf(target, name).c_str());
}

std::FILE* openInPlace(char const* name, int* error) {
  errno = 0;
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) *error = errno != 0 ? errno : EIO;
  return file;
}

// The listing opens the data file by its name again: a file held open there
// cannot be renamed over by another run.
int keepForReading(std::FILE*) { return -1; }

void closeDescriptor(int) {}

}  // namespace acesso
