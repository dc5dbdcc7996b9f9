// SPDX-License-Identifier: MIT
// ReplacingFile: a file written under a new name beside the one it replaces
// and renamed over it only once it is whole, so that the name always holds
// either the old file, whole, or the new one, whole.
#ifndef ACESSO_IO_REPLACE_FILE_H_
#define ACESSO_IO_REPLACE_FILE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/replacement_rules.h"
#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

class ReplacingFile {
 public:
  // The files are made, written and renamed through file_system.
  explicit ReplacingFile(FileSystem& file_system = FileSystem::system());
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
  // (replacement_rules.h). A name that is there and is no regular file
  // (a device, a FIFO, a pipe), one in a directory where no file can be
  // created, and one in a sticky directory that refuses the rename though
  // the file may be written, is opened and emptied in place instead. A
  // failure's Status names the file name.
  Status open(char const* name);

  // The file to write, while it is open.
  WritableFile& file() const { return *file_; }

  // Closes the file and, when it is a new one, gives it what the old one
  // has now (owner, group, attributes and bits, read again), and renames it
  // over the old; a change that cannot be carried fails as at the open. When
  // the close or the rename fails, the new file is removed and the old one
  // stays. When committed is given, it is set to a read-only file that reads
  // the new file put in place, whatever later takes its name, now the
  // caller's; to null where the file was written in place or the system
  // gives none (the file is then read by its name). before_rename, when
  // given, is called with the new file's path once it is closed and just
  // before the rename (the load locks it there); not for a file written in
  // place.
  using BeforeRename = std::function<void(std::string const& path)>;
  Status commit(std::unique_ptr<ReadableFile>* committed = nullptr,
                BeforeRename const& before_rename = nullptr);

  // Closes the file; a new one is removed, and the old one stays.
  void abandon();

  // Where a failed commit or an abandon could not remove the new file: the
  // system's refusal, with a what() that names the file left and its size.
  // ok() otherwise.
  Status const& strayLeft() const { return stray_; }

 private:
  // Creates the new file beside the target under a name that nothing has
  // yet.
  Status createBeside();
  // Gives the new file what it carries of the file that it replaces, or
  // abandons it.
  Status carryOldFile();
  Status openInPlace(char const* name);
  // Closes the file; a failure names name_.
  Status closeFile();
  // Removes the new file, if there is one, and disarms its cleanup.
  void removeNew();
  // What strayLeft() is for the new file that the system refused to
  // remove with error, size bytes long where sized.
  Status strayStatus(int error, bool sized, std::uint64_t size) const;

  FileSystem& file_system_;
  std::unique_ptr<WritableFile> file_;
  std::string name_;      // the name that open was given
  ReplaceTarget target_;  // the file replaced
  // Its directory, held while a new file is made.
  std::unique_ptr<Directory> directory_;
  std::string new_name_;  // the new file's name there, while it is there
  // The extended attributes' names that the new file was given.
  std::vector<std::string> carried_;
  Status stray_;  // strayLeft()
};

}  // namespace acesso

#endif  // ACESSO_IO_REPLACE_FILE_H_
