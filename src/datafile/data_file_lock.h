// SPDX-License-Identifier: MIT
// DataFileLock: the data file held under its lock for as long as a run
// reads or changes it. Taking it opens the file by name, locks it, makes
// sure that the name still leads to the file locked (the load may have put
// a new one in its place meanwhile; then the new one is taken), and rolls
// back a change that a run cut short, so that no run ever sees half a
// change.
#ifndef ACESSO_DATAFILE_DATA_FILE_LOCK_H_
#define ACESSO_DATAFILE_DATA_FILE_LOCK_H_

#include <memory>
#include <string>

#include "io/console.h"
#include "port/file_system.h"
#include "port/file_update.h"
#include "util/status.h"

namespace acesso {

class DataFileLock {
 public:
  // Where the files are opened, and whom a wait is told to.
  struct Settings {
    FileUpdates* updates = nullptr;  // the system's when null
    FileSystem* file_system = &FileSystem::system();
    // When not null, a wait of more than a second for another run is told
    // there, once ("waiting for another run to finish with this file").
    Console* tell_waits = nullptr;
  };

  explicit DataFileLock(Settings const& settings);
  DataFileLock(DataFileLock const&) = delete;
  DataFileLock& operator=(DataFileLock const&) = delete;

  // Opens path (named name in messages) and takes its locks in mode
  // (LockMode): kRead opens it to read, kChange and kReplace to write too.
  // For kRead and kChange, an unfinished change found beside it (its
  // journal) is rolled back first under kChange; a reader that cannot have
  // that, since the file may not be written, fails with EACCES, saying so
  // in its what().
  Status acquire(char const* path, std::string const& name, LockMode mode);

  // The file locked, after acquire succeeded.
  LockedFile& file() { return *file_; }
  bool held() const { return file_ != nullptr; }

  // Gives the lock up and closes the file.
  void release() { file_.reset(); }

 private:
  // Opens path and locks it in mode, set in file_, once the name is found
  // to lead still to the file locked.
  Status openAndLock(char const* path, std::string const& name, bool writable,
                     LockMode mode);
  // Takes the lock, telling a wait of more than a second.
  Status lockWaiting(LockMode mode);
  // Deals with a journal beside the file; *again when the lock must be
  // taken afresh.
  Status settleJournal(char const* path, std::string const& name, LockMode mode,
                       bool* again);

  FileUpdates& updates_;
  FileSystem& file_system_;
  Console* tell_waits_;
  bool told_ = false;
  std::unique_ptr<LockedFile> file_;
};

}  // namespace acesso

#endif  // ACESSO_DATAFILE_DATA_FILE_LOCK_H_
