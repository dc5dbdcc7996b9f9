// SPDX-License-Identifier: MIT
// A file's identity on POSIX systems: its device and inode, as stat gives
// them. POSIX systems only.
#ifndef ACESSO_PORT_FILE_IDENTITY_POSIX_H_
#define ACESSO_PORT_FILE_IDENTITY_POSIX_H_

#include <sys/stat.h>

#include <cstdint>

#include "port/file_system.h"

namespace acesso {

inline FileIdentity identityOf(struct stat const& info) {
  FileIdentity id;
  id.known = true;
  id.device = static_cast<std::uint64_t>(info.st_dev);
  id.node = static_cast<std::uint64_t>(info.st_ino);
  return id;
}

}  // namespace acesso

#endif  // ACESSO_PORT_FILE_IDENTITY_POSIX_H_
