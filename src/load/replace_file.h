// ReplacingFile: a file written under a new name beside the one it replaces
// and renamed over it only once it is whole, so that the name always holds
// either the old file, whole, or the new one, whole.
#ifndef ACESSO_LOAD_REPLACE_FILE_H_
#define ACESSO_LOAD_REPLACE_FILE_H_

#include <cstdio>
#include <string>

struct ReplaceTarget;

class ReplacingFile {
 public:
  ReplacingFile() = default;
  // Abandons the file unless it was committed.
  ~ReplacingFile();
  ReplacingFile(ReplacingFile const&) = delete;
  ReplacingFile& operator=(ReplacingFile const&) = delete;

  // Opens a file for binary writing that is to take name's place. Symbolic
  // links are followed: the file at their end is replaced, and the links
  // stay. The new file is created exclusively beside that file, named after
  // it plus "." and random characters, with its permission bits, and
  // interrupts remove it until commit or abandon. A name that is there and
  // is no regular file (a device, a FIFO), or one in a directory where no
  // file can be created, is opened and emptied in place instead. On failure
  // error() holds the errno value.
  bool open(char const* name);

  // The stream to write, unbuffered, while the file is open.
  std::FILE* file() const { return file_; }

  // Closes the file and, when it is a new one, renames it over the old.
  // False when the close or the rename fails; the new file is then removed
  // and the old one stays.
  bool commit();

  // Closes the file; a new one is removed, and the old one stays.
  void abandon();

  int error() const { return error_; }

 private:
  // Creates the new file beside target under a name that nothing has yet.
  // On failure the errno value is returned in *error.
  bool createBeside(ReplaceTarget const& target, int* error);
  bool openInPlace(char const* name);
  // Closes the file; false when the close fails.
  bool closeFile();
  // Removes the new file, if there is one, and disarms its cleanup.
  void removeNew();

  std::FILE* file_ = nullptr;
  std::string new_path_;     // the new file, while it is there
  std::string target_path_;  // the name that it is renamed over
  int error_ = 0;
};

#endif  // ACESSO_LOAD_REPLACE_FILE_H_
