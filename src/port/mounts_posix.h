// SPDX-License-Identifier: MIT
// What stat does not tell of a name on POSIX systems: the mount that holds
// it, and the flags that keep a file or directory from being changed
// (append-only, immutable). statx on Linux, with /proc/self/mountinfo where
// the kernel gives no mount ID; nothing elsewhere. Built from
// mounts_posix.cc; POSIX systems only.
#ifndef ACESSO_PORT_MOUNTS_POSIX_H_
#define ACESSO_PORT_MOUNTS_POSIX_H_

#include <cstdint>
#include <istream>
#include <string>

#include "port/file_system.h"

namespace acesso {

// Sets status's mount and its append-only and immutable flags for path, as
// describe found it (every link followed, or not); leaves them unknown and
// false where the system tells none.
void describeMount(char const* path, bool follow_links, FileStatus* status);

// The ID of the mount that holds full (an absolute path, its links
// resolved) in table, read as /proc/self/mountinfo is laid out: the last
// mount made on the longest mount point that full is at or under, as the
// kernel finds it, with the table's octal escapes ("\040" for a space)
// undone. False where no line of table holds full.
bool mountInTable(std::string const& full, std::istream& table,
                  std::uint64_t* mount);

}  // namespace acesso

#endif  // ACESSO_PORT_MOUNTS_POSIX_H_
