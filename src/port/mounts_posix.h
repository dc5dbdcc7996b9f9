// SPDX-License-Identifier: MIT
// What stat does not tell of a name on POSIX systems: the mount that holds
// it, and the flags that keep a file or directory from being changed
// (append-only, immutable). statx on Linux, with /proc/self/mountinfo where
// the kernel gives no mount ID; nothing elsewhere. Built from
// mounts_posix.cc; POSIX systems only.
#ifndef ACESSO_PORT_MOUNTS_POSIX_H_
#define ACESSO_PORT_MOUNTS_POSIX_H_

#include "port/file_system.h"

namespace acesso {

// Sets status's mount and its append-only and immutable flags for path, as
// describe found it (every link followed, or not); leaves them unknown and
// false where the system tells none.
void describeMount(char const* path, bool follow_links, FileStatus* status);

}  // namespace acesso

#endif  // ACESSO_PORT_MOUNTS_POSIX_H_
