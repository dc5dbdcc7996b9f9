// Windows: two disk files are the same when their volume and file index
// agree. A console, a pipe or a device gives no such identity, so two
// handles of one of those kinds count as the same place, and none of them
// is a named file.
#include <io.h>
#include <windows.h>

#include "port/stream_destination.h"

namespace acesso {

namespace {

HANDLE handleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool sameFileIndex(BY_HANDLE_FILE_INFORMATION const& one,
                   BY_HANDLE_FILE_INFORMATION const& other) {
  return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh &&
         one.nFileIndexLow == other.nFileIndexLow;
}

}  // namespace

bool sameDestination(std::FILE* a, std::FILE* b) {
  HANDLE const first = handleOf(a);
  HANDLE const second = handleOf(b);
  if (first == INVALID_HANDLE_VALUE || second == INVALID_HANDLE_VALUE) {
    return true;
  }
  DWORD const type = GetFileType(first);
  if (type != GetFileType(second)) return false;
  if (type != FILE_TYPE_DISK) return true;
  BY_HANDLE_FILE_INFORMATION one;
  BY_HANDLE_FILE_INFORMATION other;
  if (!GetFileInformationByHandle(first, &one) ||
      !GetFileInformationByHandle(second, &other)) {
    return true;
  }
  return sameFileIndex(one, other);
}

bool streamIsFile(std::FILE* stream, char const* path) {
  HANDLE const open_file = handleOf(stream);
  if (open_file == INVALID_HANDLE_VALUE ||
      GetFileType(open_file) != FILE_TYPE_DISK) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION one;
  if (!GetFileInformationByHandle(open_file, &one) ||
      (one.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  // Only the file's attributes are read, and every other opener may go on
  // reading, writing or deleting it.
  HANDLE const named =
      CreateFileA(path, FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION other;
  bool const same =
      GetFileInformationByHandle(named, &other) && sameFileIndex(one, other);
  CloseHandle(named);
  return same;
}

}  // namespace acesso
