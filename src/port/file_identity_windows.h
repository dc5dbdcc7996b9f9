// SPDX-License-Identifier: MIT
// A file's identity on Windows: its volume's serial number and its file
// index, known for a file on a disk only. Windows only.
#ifndef ACESSO_PORT_FILE_IDENTITY_WINDOWS_H_
#define ACESSO_PORT_FILE_IDENTITY_WINDOWS_H_

#include <cstdint>

#include "port/file_system.h"
#include "port/windows_prologue.h"

namespace acesso {

inline FileIdentity identityOfHandle(HANDLE handle) {
  FileIdentity id;
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    return id;
  }
  id.known = true;
  id.device = info.dwVolumeSerialNumber;
  id.node = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return id;
}

}  // namespace acesso

#endif  // ACESSO_PORT_FILE_IDENTITY_WINDOWS_H_
