// SPDX-License-Identifier: MIT
// ReplacingFile: a file written under a new name beside the one it replaces
// and renamed over it only once it is whole, so that the name always holds
// either the old file, whole, or the new one, whole.
#ifndef ACESSO_IO_REPLACE_FILE_H_
#define ACESSO_IO_REPLACE_FILE_H_

#include <cstdio>
#include <memory>
#include <string>

#include "util/status.h"

namespace acesso {

struct ReplaceTarget;

class ReplacingFile {
 public:
  ReplacingFile();
  // Abandons the file unless it was committed.
  ~ReplacingFile();
  ReplacingFile(ReplacingFile const&) = delete;
  ReplacingFile& operator=(ReplacingFile const&) = delete;

  // Opens a file for binary writing that is to take name's place. Symbolic
  // links are followed: the file at their end is replaced, and the links
  // stay. The new file is created exclusively beside that file, under a
  // short name of its own (".acesso-" and random characters) whatever the
  // length of the old one's, with its owner and group where the process may
  // give them, its extended attributes and access lists (or the open fails,
  // the old file kept), and its permission bits, and a signal that ends the
  // program removes it until commit or abandon. A file that the process may not
  // write is refused (EACCES), and so is one in a world-writable sticky
  // directory that belongs to neither the user nor the directory's owner
  // (checkNotPlanted). A name that is there and is no regular file
  // (a device, a FIFO, a pipe), one in a directory where no file can be
  // created, and one in a sticky directory that refuses the rename though
  // the file may be written, is opened and emptied in place instead. A
  // failure's Status names the file name.
  Status open(char const* name);

  // The stream to write, unbuffered, while the file is open.
  std::FILE* file() const { return file_; }

  // Closes the file and, when it is a new one, renames it over the old. When
  // the close or the rename fails, the new file is removed and the old one
  // stays.
  Status commit();

  // After a commit of a new file: a descriptor that reads the file put in
  // place (see keepForReading), which the caller now owns, or -1 where the
  // file was written in place or the system gives none.
  int releaseReadable();

  // Closes the file; a new one is removed, and the old one stays.
  void abandon();

 private:
  // Creates the new file beside the target under a name that nothing has
  // yet.
  Status createBeside();
  Status openInPlace(char const* name);
  // Closes the file; a failure names name_.
  Status closeFile();
  // Removes the new file, if there is one, and disarms its cleanup.
  void removeNew();

  std::FILE* file_ = nullptr;
  std::string name_;                       // the name that open was given
  std::unique_ptr<ReplaceTarget> target_;  // the file replaced
  int directory_ = -1;    // its directory's handle, while a new file is made
  std::string new_name_;  // the new file's name there, while it is there
  int readable_ = -1;     // after a commit, what releaseReadable gives
};

}  // namespace acesso

#endif  // ACESSO_IO_REPLACE_FILE_H_
