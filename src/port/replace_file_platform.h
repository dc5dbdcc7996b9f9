// The system calls behind ReplacingFile: where a name leads, whether it may
// be written and renamed over, exclusive creation within a directory held
// open, rename over a name and removal. One file per system implements them
// (replace_file_posix.cc, replace_file_windows.cc).
#ifndef ACESSO_PORT_REPLACE_FILE_PLATFORM_H_
#define ACESSO_PORT_REPLACE_FILE_PLATFORM_H_

#include <cstdio>
#include <string>

namespace acesso {

// What a name leads to once every symbolic link on the way is followed.
struct ReplaceTarget {
  enum Kind {
    kMissing,  // nothing yet: a new file is made at path
    kRegular,  // a regular file, replaced by a new one at path
    kOther,    // a device, a FIFO, a pipe, a directory, a loop: in place
  };
  Kind kind = kOther;
  std::string path;       // the name at the end of the links
  std::string directory;  // path up to its last separator, or "" for none
  std::string base;       // path's last component
  // kRegular, on POSIX systems: the file's permission bits, owner and group.
  unsigned mode = 0;
  long long owner = -1;
  long long group = -1;
};

// Follows the symbolic links from name to the name that they end at, and
// says what is there. A name that leads to no path that can be named (a
// pipe or socket behind /dev/fd/N) is kOther.
ReplaceTarget findReplaceTarget(char const* name);

// 0 when the process may write the file at target (kRegular), as an open
// for writing would find; otherwise the errno value of the refusal.
int checkWritable(ReplaceTarget const& target);

// Whether the directory would refuse to have target (kRegular) renamed over
// though the file itself may be written: a sticky directory, the file
// another user's.
bool renameRefused(ReplaceTarget const& target);

// Opens target's directory for the calls below and returns its handle, or
// -1 with *error set to the errno value. On Windows no handle is held, and
// the names are taken within target.directory.
int openDirectory(ReplaceTarget const& target, int* error);
void closeDirectory(int directory);

// Creates name, which must not exist yet, in the directory, for binary
// writing, and arms the interrupt cleanup for it (call it while an
// InterruptsDeferred lives). When target is kRegular, the new file has the
// replaced file's owner and group where the process may give them, and its
// permission bits without setuid, setgid and sticky; otherwise those of a
// newly created file. Returns null with *error set to the errno value when
// it cannot; nothing is then left or armed.
std::FILE* createExclusive(int directory, ReplaceTarget const& target,
                           std::string const& name, int* error);

// Whether a creation that failed with error says that no file may be made in
// that directory at all (no permission, a read-only file system).
bool isNoCreateError(int error);

// Renames name in the directory over target.path. Returns 0 or the errno
// value.
int renameOver(int directory, ReplaceTarget const& target,
               std::string const& name);

// Removes name from the directory, whatever is left of it.
void removeFile(int directory, ReplaceTarget const& target,
                std::string const& name);

// Opens name for binary writing in place, emptied. An existing file is
// opened as it is, without being created anew. Null with *error set to the
// errno value when it cannot.
std::FILE* openInPlace(char const* name, int* error);

// A descriptor, of the kind BucketFile::openDescriptor reads, that reads the
// file that file (made by createExclusive) writes, or -1 where the system
// gives none. closeDescriptor closes it.
int keepForReading(std::FILE* file);
void closeDescriptor(int descriptor);

}  // namespace acesso

#endif  // ACESSO_PORT_REPLACE_FILE_PLATFORM_H_
