// SPDX-License-Identifier: MIT
// The rules of a replacement, on the file system's primitives: what a name
// leads to through its links, what another user may have planted in a
// world-writable sticky directory, when a file is written in place instead
// of replaced, and what the new file carries of the old one (owner, group,
// extended attributes and access lists, permission bits). ReplacingFile
// (replace_file.h) follows them in this order.
#ifndef ACESSO_IO_REPLACEMENT_RULES_H_
#define ACESSO_IO_REPLACEMENT_RULES_H_

#include <memory>
#include <string>
#include <vector>

#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

// What a name leads to once every symbolic link on the way is followed.
struct ReplaceTarget {
  enum Kind {
    kMissing,  // nothing yet: a new file is made at path
    kRegular,  // a regular file, replaced by a new one at path
    kInPlace,  // a device, a FIFO, a pipe, a directory, a loop: written in
               // place
  };
  Kind kind = kInPlace;
  std::string name;       // the name as the caller gave it, for its Status
  std::string path;       // the name at the end of the links
  std::string directory;  // path up to its last separator, or "" for none
  std::string base;       // path's last component
  // kRegular: the file's permission bits, owner and group, where the system
  // has them.
  unsigned mode = 0;
  long long owner = -1;
  long long group = -1;
  // Where the name cannot be probed at all (no such failure as a name not
  // there yet): the errno value. Nothing is then written, in place or
  // beside: what the name is cannot be told.
  int unprobed = 0;
};

// Follows the symbolic links from name to the name that they end at, and
// says what is there. A name that leads to no path that can be named (a
// pipe or socket behind /dev/fd/N) is written in place; one that cannot be
// described sets unprobed.
ReplaceTarget findReplaceTarget(FileSystem& file_system, char const* name);

// Success unless target (kRegular) lies in a world-writable sticky
// directory (as /tmp) and belongs to neither the user nor the directory's
// owner, or a symbolic link on the way from target.name (any kind) does:
// another user may have put it there for the run to write its records
// into. Then EACCES, with a what() that says so.
Status checkNotPlanted(FileSystem& file_system, ReplaceTarget const& target);

// Success when the process may write the file at target (kRegular), as an
// open for writing would find; otherwise the system's refusal.
Status checkWritable(FileSystem& file_system, ReplaceTarget const& target);

// Success unless the directory that a new file beside target (kRegular or
// kMissing) is made in is append-only, so that a new file made there could
// neither take the name nor be removed again, or target (kRegular) itself
// is append-only, so that nothing can be renamed over it. Then EPERM, with
// a what() that says which.
Status checkDirectoryTakesRenames(FileSystem& file_system,
                                  ReplaceTarget const& target);

// Whether the directory that a new file beside target would be made in is
// immutable: nothing can be made there, and the file is written in place,
// as in any directory closed to new files, without a creation tried.
bool directoryImmutable(FileSystem& file_system, ReplaceTarget const& target);

// Success unless target (kRegular) is a mount point of its own, as a file
// bound over the name (a container's volume) is: nothing can be renamed
// over it. Then EBUSY, with a what() that says what to do instead. Mounts
// are told by the system's mount IDs, not by devices: a file bound from the
// same file system is on its directory's device.
Status checkNotMountPoint(FileSystem& file_system, ReplaceTarget const& target);

// Whether the directory would refuse to have target (kRegular) renamed over
// though the file itself may be written: a sticky directory, the file
// another user's.
bool renameRefused(FileSystem& file_system, ReplaceTarget const& target);

// The permission bits that the new file beside target is made with: its
// owner's alone while it replaces a file, until carryOldFile gives it that
// file's; what the umask leaves otherwise, as fopen gives.
unsigned newFileMode(ReplaceTarget const& target);

// Gives file, made beside target (kRegular), target's owner and group where
// the process may give them, its extended attributes, access lists included
// (where the system has them), and its permission bits without setuid,
// setgid and sticky. An extended attribute that cannot be carried is a
// failure, with a what() that names it: the new file could otherwise be
// open to more users than the old. *carried holds the attributes' names
// that an earlier call gave file, and is set to those given now: what the
// old file no longer holds is taken from the new one, so that a call made
// again just before the rename gives file what the old one is then.
Status carryOldFile(FileSystem& file_system, ReplaceTarget const& target,
                    WritableFile& file, std::vector<std::string>* carried);

// Reads again the permission bits, owner and group of the file at
// target->path (kRegular), as they are now: a chmod or chown made since
// findReplaceTarget is carried too. A file no longer there, or no longer a
// regular file, leaves target as it was.
void refreshTarget(FileSystem& file_system, ReplaceTarget* target);

// Whether a creation's failure says that no file may be made in that
// directory at all (no permission, a read-only file system).
bool isNoCreateError(Status const& status);

// Opens name for writing in place, emptied, and sets *file. An existing
// file is opened as it is, without being created anew. In a world-writable
// sticky directory a file that belongs to neither the user nor the
// directory's owner is refused as checkNotPlanted refuses it, unwritten,
// and the open never waits: a FIFO there without a reader fails with ENXIO.
Status openInPlace(FileSystem& file_system, char const* name,
                   std::unique_ptr<WritableFile>* file);

}  // namespace acesso

#endif  // ACESSO_IO_REPLACEMENT_RULES_H_
