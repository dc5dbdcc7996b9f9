// Windows: two disk files are the same when their volume and file index
// agree. A console, a pipe or a device gives no such identity, so two
// handles of one of those kinds count as the same place.
#include <io.h>
#include <windows.h>

#include "port/stream_destination.h"

namespace {

HANDLE handleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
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
  return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh &&
         one.nFileIndexLow == other.nFileIndexLow;
}
