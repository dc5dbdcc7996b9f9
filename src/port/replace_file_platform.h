// The system calls behind ReplacingFile: where a name leads, exclusive
// creation, rename over a name and removal. One file per system implements
// them (replace_file_posix.cc, replace_file_windows.cc).
#ifndef ACESSO_PORT_REPLACE_FILE_PLATFORM_H_
#define ACESSO_PORT_REPLACE_FILE_PLATFORM_H_

#include <cstdio>
#include <string>

// What a name leads to once every symbolic link on the way is followed.
struct ReplaceTarget {
  enum Kind {
    kMissing,  // nothing yet: a new file is made at path
    kRegular,  // a regular file, replaced by a new one at path
    kOther,    // a device, a FIFO, a directory, a loop: written in place
  };
  Kind kind = kOther;
  std::string path;   // the name at the end of the links
  unsigned mode = 0;  // kRegular: the file's permission bits
};

// Follows the symbolic links from name to the name that they end at, and
// says what is there.
ReplaceTarget findReplaceTarget(char const* name);

// Creates path, which must not exist yet, for binary writing, with the
// permission bits of target when it is kRegular (those of a newly created
// file otherwise). Returns null with *error set to the errno value when it
// cannot.
std::FILE* createExclusive(std::string const& path, ReplaceTarget const& target,
                           int* error);

// Whether a creation that failed with error says that no file may be made in
// that directory at all (no permission, a read-only file system).
bool isNoCreateError(int error);

// Renames from over to, replacing the file at to. Returns 0 or the errno
// value.
int renameOver(std::string const& from, std::string const& to);

// Removes path, whatever is left of it.
void removeFile(std::string const& path);

#endif  // ACESSO_PORT_REPLACE_FILE_PLATFORM_H_
