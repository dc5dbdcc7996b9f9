// SPDX-License-Identifier: MIT
// FileUpdates: the door to files changed in place. A data file opened to be
// read or changed where it lies, under a lock that other runs respect
// (LockedFile: flock on POSIX systems, LockFileEx on Windows; no lock file
// is ever made), and the small files beside it that a change writes first
// and removes last (its journal), with the directory that holds them
// synced. FileUpdates::system() is the system's own (file_update_posix.cc,
// file_update_windows.cc); tests hand in one that injects faults.
#ifndef ACESSO_PORT_FILE_UPDATE_H_
#define ACESSO_PORT_FILE_UPDATE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

// How a LockedFile is held. Two locks stand behind the three ways: the
// change lock, which one run holds at a time, and the read lock, shared by
// any number of readers or held by one change alone. A reader takes the
// read lock, shared; a change takes both, exclusively; the load that
// replaces the file takes the change lock alone, so that it waits for a
// change (and a change for it) but never for a reader, which goes on
// reading the file that it opened whatever is renamed over its name.
enum class LockMode {
  kRead,     // the read lock, shared
  kChange,   // both, exclusively: the file is read and written in place
  kReplace,  // the change lock: the file is replaced by a new one
};

// A regular file opened by name, to read, or to read and write in place,
// whose lock covers the whole file. The lock goes with the object.
class LockedFile {
 public:
  virtual ~LockedFile() = default;
  LockedFile(LockedFile const&) = delete;
  LockedFile& operator=(LockedFile const&) = delete;

  // The name as the caller gave it, for messages and Status.
  virtual std::string const& name() const = 0;
  virtual FileIdentity identity() const = 0;
  // Whether the file was opened for writing.
  virtual bool writable() const = 0;

  // Takes the locks of mode without waiting: *taken is false, and none is
  // held, when another run holds one that conflicts. Once per file.
  virtual Status tryLock(LockMode mode, bool* taken) = 0;
  // Takes the locks of mode, the change lock first, waiting as long as
  // another run holds one that conflicts. Once per file.
  virtual Status lock(LockMode mode) = 0;
  virtual void unlock() = 0;

  virtual Status size(std::uint64_t* size) = 0;
  // Reads up to n bytes at offset into at, setting *got; fewer only at the
  // end of the file. Any number of threads may read at once.
  virtual Status readAt(std::uint64_t offset, void* at, std::size_t n,
                        std::size_t* got) = 0;
  // Writes all n bytes at offset.
  virtual Status writeAt(std::uint64_t offset, void const* data,
                         std::size_t n) = 0;
  // Cuts the file (or grows it with zeros) to size bytes.
  virtual Status truncate(std::uint64_t size) = 0;
  // Makes what is written durable, the file's size included.
  virtual Status sync() = 0;

 protected:
  LockedFile() = default;
};

// A small file written front to back beside the data file (its journal).
// Closed, unsynced, when it is destroyed unless close() was called.
class JournalFile {
 public:
  virtual ~JournalFile() = default;
  JournalFile(JournalFile const&) = delete;
  JournalFile& operator=(JournalFile const&) = delete;

  // Writes all n bytes at data at the file's position.
  virtual Status write(void const* data, std::size_t n) = 0;
  // Makes what is written durable.
  virtual Status sync() = 0;
  // Closes the file; a failure is the system's last word on the writes.
  virtual Status close() = 0;

 protected:
  JournalFile() = default;
};

class FileUpdates {
 public:
  virtual ~FileUpdates() = default;

  // The system's, for the whole run.
  static FileUpdates& system();

  // Opens path, which must lead to a regular file, to read (writable
  // false) or to read and write in place, without creating or emptying it,
  // and sets *file, unlocked. name is the file's name in messages.
  virtual Status openLocked(char const* path, std::string const& name,
                            bool writable,
                            std::unique_ptr<LockedFile>* file) = 0;

  // Creates path, which must not be there (EEXIST: nothing there is opened,
  // a link not followed), for writing, with the permission bits of like (so
  // that it shows no more of its bytes than like does), and sets *file.
  virtual Status createBeside(char const* path, LockedFile& like,
                              std::unique_ptr<JournalFile>* file) = 0;

  // Whether the file at path (no link followed) may be taken as a journal
  // of like: a regular file that belongs to the user or to like's owner,
  // not one that another user has put beside it.
  virtual bool trustedBeside(char const* path, LockedFile& like) = 0;

  // Whether a file may be renamed over one that a run holds open (and so
  // locked). Where it may not (Windows), the load takes no lock of the old
  // file: the system itself refuses its rename while a change holds it.
  virtual bool renamesOverOpenFiles() const = 0;

  // Removes path; ENOENT when nothing is there.
  virtual Status remove(char const* path) = 0;

  // Makes the entries of the directory that holds path durable: a file
  // made or removed there stays made or removed after a power loss. A
  // system that keeps no such order succeeds at once.
  virtual Status syncDirectoryOf(char const* path) = 0;

 protected:
  FileUpdates() = default;
};

}  // namespace acesso

#endif  // ACESSO_PORT_FILE_UPDATE_H_
