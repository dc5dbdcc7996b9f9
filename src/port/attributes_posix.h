// SPDX-License-Identifier: MIT
// A replaced file's extended attributes, access lists among them, given to
// its new file (on Linux; elsewhere none are carried). Built from
// attributes_posix.cc; POSIX systems only.
#ifndef ACESSO_PORT_ATTRIBUTES_POSIX_H_
#define ACESSO_PORT_ATTRIBUTES_POSIX_H_

#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

// Gives fd, the new file, every extended attribute of the file at
// target.path but those that vouch for the old file's bytes (security.ima,
// security.evm), which the system makes anew for the new ones, and takes
// away an access list that fd got from its directory where the old file has
// none. Where group_kept is false, the list's entry for the owning group
// gets the rights of its entry for others. An attribute that cannot be
// given is no failure where fd already holds it as it is (a security label
// that the system gave it); any other is, with a what() that names it,
// since the file would then not be what the old one is: an access list or
// a security label not carried could let more users read the records.
Status carryAttributes(int fd, ReplaceTarget const& target, bool group_kept);

// Whether fd holds an access list.
bool hasAccessList(int fd);

}  // namespace acesso

#endif  // ACESSO_PORT_ATTRIBUTES_POSIX_H_
