// SPDX-License-Identifier: MIT
// The system calls behind ReplacingFile: where a name leads, whether it may
// be written and renamed over, exclusive creation within a directory held
// open, rename over a name and removal; and the new file's removal when a
// signal ends the program meanwhile (every signal whose default action ends
// the process on POSIX systems; Ctrl-C, Ctrl-Break and closing the console
// on Windows). One file per system implements them (replace_file_posix.cc,
// replace_file_windows.cc).
#ifndef ACESSO_PORT_REPLACE_FILE_PLATFORM_H_
#define ACESSO_PORT_REPLACE_FILE_PLATFORM_H_

#include <cstdio>
#include <string>

#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

// Follows the symbolic links from name to the name that they end at, and
// says what is there. A name that leads to no path that can be named (a
// pipe or socket behind /dev/fd/N) is kOther.
ReplaceTarget findReplaceTarget(char const* name);

// Success when the process may write the file at target (kRegular), as an
// open for writing would find; otherwise the system's refusal.
Status checkWritable(ReplaceTarget const& target);

// Success unless target (kRegular) lies in a world-writable sticky
// directory (as /tmp) and belongs to neither the user nor the directory's
// owner, or a symbolic link on the way from target.name (any kind) does:
// another user may have put it there for the run to write its records into.
// Then EACCES, with a what() that says so.
Status checkNotPlanted(ReplaceTarget const& target);

// Whether the directory would refuse to have target (kRegular) renamed over
// though the file itself may be written: a sticky directory, the file
// another user's.
bool renameRefused(ReplaceTarget const& target);

// Opens target's directory for the calls below and sets *directory to its
// handle, or to -1 on failure. On Windows no handle is held, and the names
// are taken within target.directory.
Status openDirectory(int* directory, ReplaceTarget const& target);
void closeDirectory(int directory);

// Creates name, which must not exist yet, in the directory, for binary
// writing, sets *file to its stream, and arms the removal of the file by a
// signal that ends the program (call it while an InterruptsDeferred lives):
// such a signal then removes the file and ends the program as it would have
// done; a signal that the program was started with ignored stays ignored,
// and a read or write that a handled signal interrupts goes on. When target is
// kRegular, the new file has the replaced file's owner and group where the
// process may give them, its extended attributes, access lists included (on
// Linux; elsewhere none are carried), and its permission bits without
// setuid, setgid and sticky; otherwise those of a newly created file. An
// extended attribute that cannot be carried fails the creation, with a
// Status whose what() names it: the new file could otherwise be open to
// more users than the old. On failure *file is null, and nothing is left or
// armed.
Status createExclusive(std::FILE** file, int directory,
                       ReplaceTarget const& target, std::string const& name);

// Whether a creation's failure says that no file may be made in that
// directory at all (no permission, a read-only file system); never one of
// an attribute not carried.
bool isNoCreateError(Status const& status);

// Renames name in the directory over target.path.
Status renameOver(int directory, ReplaceTarget const& target,
                  std::string const& name);

// Removes name from the directory, whatever is left of it.
void removeFile(int directory, ReplaceTarget const& target,
                std::string const& name);

// Holds the signals back while it lives, so that a file that createExclusive
// creates and arms within its life is never left behind by a signal that
// comes in between. One at a time.
class InterruptsDeferred {
 public:
  InterruptsDeferred();
  ~InterruptsDeferred();
  InterruptsDeferred(InterruptsDeferred const&) = delete;
  InterruptsDeferred& operator=(InterruptsDeferred const&) = delete;
};

// Signals act as they did before createExclusive armed them. Call it once
// the new file is renamed or removed, while no InterruptsDeferred lives.
void disarmInterruptCleanup();

// Opens name for binary writing in place, emptied, and sets *file to its
// stream (null on failure). An existing file is opened as it is, without
// being created anew. In a world-writable sticky directory a file that
// belongs to neither the user nor the directory's owner is refused as
// checkNotPlanted refuses it, unopened and unchanged, and the open never
// waits: a FIFO there without a reader fails with ENXIO.
Status openInPlace(std::FILE** file, char const* name);

// A descriptor, of the kind BucketFile::openDescriptor reads, that reads the
// file that file (made by createExclusive) writes, or -1 where the system
// gives none. closeDescriptor closes it.
int keepForReading(std::FILE* file);
void closeDescriptor(int descriptor);

}  // namespace acesso

#endif  // ACESSO_PORT_REPLACE_FILE_PLATFORM_H_
