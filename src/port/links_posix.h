// SPDX-License-Identifier: MIT
// Names on POSIX systems, for the file system's replacement: where a chain
// of symbolic links ends, and whether a world-writable sticky directory (as
// /tmp) holds a file or a link that another user may have planted there.
// Built from links_posix.cc; POSIX systems only.
#ifndef ACESSO_PORT_LINKS_POSIX_H_
#define ACESSO_PORT_LINKS_POSIX_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

// The directory part of path, with its last '/', or "" for a bare name.
std::string directoryOf(std::string const& path);

// Follows the links from target->path, by their text, and sets kind to
// what is at the end, *end to its lstat, and path to its name.
void followLinks(ReplaceTarget* target, struct stat* end);

// The owner of path's directory (dir, or "." for "") when that directory is
// world-writable and sticky, as /tmp is: anyone may put a file there under
// any name that is free. False for any other directory.
bool sharedDirectoryOwner(uid_t* owner, std::string const& dir);

// Whether a file of file_owner's, in a shared directory of directory_owner's,
// may have been put there by another user for this run to write into: it
// is neither the user's nor the directory's owner's. Root is no exception:
// it is whom such a file would most fool.
bool plantedFile(uid_t file_owner, uid_t directory_owner);

// The refusal of a planted file (or, as what says, link): EACCES, with a
// what() that says why.
Status plantedError(std::string const& name, char const* what = "file");

// Whether a symbolic link on the way from path to the file that it leads to
// lies in a shared directory and is neither the user's nor the directory's
// owner's: another user may have put it there to turn the records, or the
// new file, onto a file of the user's elsewhere. Linux refuses to follow
// such links where fs.protected_symlinks is on; this holds without it.
bool plantedLinkOnTheWay(std::string const& path);

// The directory of the file that name leads to, every link followed, with
// its last '/'; that of name itself where it leads to nothing yet.
std::string directoryHolding(char const* name);

// Opens name for writing in a world-writable sticky directory of owner's:
// a file that another user may have put there (plantedFile) is not opened
// for writing at all when it is there beforehand, and is closed unwritten
// when it takes the name meanwhile. The open never waits: a FIFO without a
// reader fails (ENXIO) instead, one with a reader is then written as any
// other. A regular file is emptied only once it is known to be no such
// file. The descriptor, or -1 with *status set.
int openInSharedDirectory(Status* status, char const* name, uid_t owner);

}  // namespace acesso

#endif  // ACESSO_PORT_LINKS_POSIX_H_
