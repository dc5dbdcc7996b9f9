// SPDX-License-Identifier: MIT
// ReplacingFile's system calls on Windows: CreateFile with CREATE_NEW,
// MoveFileEx with MOVEFILE_REPLACE_EXISTING and DeleteFile, each on the new
// file's name within the data file's directory. Owners, permission bits and
// sticky directories are POSIX matters: the system's own refusals stand. A
// console control handler removes the new file on Ctrl-C, Ctrl-Break and the
// console's closing, and lets the system's own handler end the process.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "port/replace_file_platform.h"
#include "port/windows_prologue.h"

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

// The console's handler runs on a thread of its own; the lock keeps it from
// reading the path while it changes, and a handler that has taken the lock
// keeps it until the process ends.
SRWLOCK g_lock = SRWLOCK_INIT;
char g_cleanup_path[MAX_PATH * 4];
bool g_armed = false;

BOOL WINAPI removeOnInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT &&
      event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  AcquireSRWLockExclusive(&g_lock);
  // The file is open with FILE_SHARE_DELETE: it goes when its handle closes,
  // as the process ends.
  if (g_armed) DeleteFileA(g_cleanup_path);
  return FALSE;  // the next handler, the system's, ends the process
}

// From now on the console's events remove the file at path. False when path
// is too long to keep. Called while InterruptsDeferred holds the lock.
bool armInterruptCleanup(char const* path) {
  std::size_t const length = std::strlen(path);
  if (length >= sizeof g_cleanup_path) return false;
  std::memcpy(g_cleanup_path, path, length + 1);
  g_armed = true;
  SetConsoleCtrlHandler(removeOnInterrupt, TRUE);
  return true;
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
  target.name = name;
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

Status checkWritable(ReplaceTarget const&) { return Status(); }

Status checkNotPlanted(ReplaceTarget const&) { return Status(); }

bool renameRefused(ReplaceTarget const&) { return false; }

Status openDirectory(int* directory, ReplaceTarget const&) {
  *directory = 0;
  return Status();
}

void closeDirectory(int) {}

Status createExclusive(std::FILE** file, int, ReplaceTarget const& target,
                       std::string const& name) {
  *file = nullptr;
  std::string const path = pathOf(target, name);
  // FILE_SHARE_DELETE lets the interrupt handler remove the file while it
  // is open here.
  HANDLE const handle =
      CreateFileA(path.c_str(), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return Status::Error(errnoOf(GetLastError()), target.name);
  }
  int const fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle),
                                 _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    DeleteFileA(path.c_str());
    return Status::Error(EMFILE, target.name);
  }
  std::FILE* const stream = _fdopen(fd, "wb");
  if (stream == nullptr) {
    int const error = errno != 0 ? errno : ENOMEM;
    _close(fd);
    DeleteFileA(path.c_str());
    return Status::Error(error, target.name);
  }
  if (!armInterruptCleanup(path.c_str())) {
    std::fclose(stream);
    DeleteFileA(path.c_str());
    return Status::Error(ENAMETOOLONG, target.name);
  }
  *file = stream;
  return Status();
}

bool isNoCreateError(Status const& status) { return status.code() == EACCES; }

Status renameOver(int, ReplaceTarget const& target, std::string const& name) {
  if (MoveFileExA(pathOf(target, name).c_str(), target.path.c_str(),
                  MOVEFILE_REPLACE_EXISTING)) {
    return Status();
  }
  return Status::Error(errnoOf(GetLastError()), target.name);
}

void removeFile(int, ReplaceTarget const& target, std::string const& name) {
  DeleteFileA(pathOf(target, name).c_str());
}

InterruptsDeferred::InterruptsDeferred() { AcquireSRWLockExclusive(&g_lock); }

InterruptsDeferred::~InterruptsDeferred() { ReleaseSRWLockExclusive(&g_lock); }

void disarmInterruptCleanup() {
  AcquireSRWLockExclusive(&g_lock);
  g_armed = false;
  ReleaseSRWLockExclusive(&g_lock);
  SetConsoleCtrlHandler(removeOnInterrupt, FALSE);
}

Status openInPlace(std::FILE** file, char const* name) {
  errno = 0;
  *file = std::fopen(name, "wb");
  if (*file == nullptr) return Status::Error(errno != 0 ? errno : EIO, name);
  return Status();
}

// The listing opens the data file by its name again: a file held open there
// cannot be renamed over by another run.
int keepForReading(std::FILE*) { return -1; }

void closeDescriptor(int) {}

}  // namespace acesso
