// SPDX-License-Identifier: MIT
#include "datafile/data_file_lock.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "datafile/rollback_journal.h"
#include "i18n/translate.h"

namespace acesso {

namespace {

// How long a lock is tried for before the wait is told, and how often.
constexpr auto kQuietWait = std::chrono::seconds(1);
constexpr auto kRetry = std::chrono::milliseconds(20);

}  // namespace

DataFileLock::DataFileLock(Settings const& settings)
    : updates_(settings.updates != nullptr ? *settings.updates
                                           : FileUpdates::system()),
      file_system_(*settings.file_system),
      tell_waits_(settings.tell_waits) {}

Status DataFileLock::acquire(char const* path, std::string const& name,
                             LockMode mode) {
  for (;;) {
    Status status = openAndLock(path, name, mode != LockMode::kRead, mode);
    if (!status.ok()) return status;
    bool again = false;
    status = settleJournal(path, name, mode, &again);
    if (!status.ok()) {
      release();
      return status;
    }
    if (!again) return Status();
  }
}

Status DataFileLock::openAndLock(char const* path, std::string const& name,
                                 bool writable, LockMode mode) {
  for (;;) {
    file_.reset();
    // Something there that is no regular file (a FIFO, a device) is not
    // even opened: an open could be what a writer at its other end waits
    // for. It has no lock and no journal.
    std::uint64_t size = 0;
    if (file_system_.identify(path).known &&
        !file_system_.regularFileSize(path, &size)) {
      return Status::Error(EINVAL, name);
    }
    Status status = updates_.openLocked(path, name, writable, &file_);
    if (!status.ok()) return status;
    status = lockWaiting(mode);
    if (!status.ok()) {
      file_.reset();
      return status;
    }
    // A file locked after the load put another in its place is no longer
    // the data file: the new one is opened and locked instead.
    if (!file_->identity().known ||
        file_system_.identify(path).sameAs(file_->identity())) {
      return Status();
    }
  }
}

Status DataFileLock::lockWaiting(LockMode mode) {
  auto const quiet_until = std::chrono::steady_clock::now() + kQuietWait;
  for (;;) {
    bool taken = false;
    Status const tried = file_->tryLock(mode, &taken);
    if (!tried.ok() || taken) return tried;
    if (std::chrono::steady_clock::now() >= quiet_until) break;
    std::this_thread::sleep_for(kRetry);
  }
  if (tell_waits_ != nullptr && !told_) {
    tell_waits_->report(file_->name(),
                        tr("waiting for another run to finish with this file"));
    told_ = true;
  }
  return file_->lock(mode);
}

Status DataFileLock::settleJournal(char const* path, std::string const& name,
                                   LockMode mode, bool* again) {
  // A file about to be replaced keeps its journal: the load's new file
  // makes it the journal of another file, which the next change removes.
  if (mode == LockMode::kReplace) return Status();
  std::string const journal_path = journalPathOf(path);
  if (mode == LockMode::kChange) {
    JournalFound found;
    return recoverJournal(updates_, file_system_, *file_, journal_path, &found);
  }
  // A reader leaves every journal but this file's own to the next change,
  // which alone may tell whether a journal is being written. What no user
  // that may change the file made (a link, a FIFO, a directory, another
  // user's file) is not even opened.
  if (!updates_.trustedBeside(journal_path.c_str(), *file_)) return Status();
  bool present = false;
  bool whole = false;
  JournalContents journal;
  Status const read =
      readJournal(file_system_, journal_path, &present, &whole, &journal);
  if (!read.ok() || !present || !whole ||
      !journal.file.sameAs(file_->identity())) {
    return read;
  }
  // This file's change was cut short: it is undone under the exclusive
  // lock, and the reader's lock then taken afresh.
  file_.reset();
  Status const opened = openAndLock(path, name, true, LockMode::kChange);
  if (!opened.ok()) {
    if (opened.code() != EACCES && opened.code() != EPERM &&
        opened.code() != EROFS) {
      return opened;
    }
    return Status::Error(
        opened.code(), name,
        tr("a change cut short is to be undone first, by a run that may "
           "write this file"));
  }
  JournalFound found;
  Status const recovered =
      recoverJournal(updates_, file_system_, *file_, journal_path, &found);
  file_.reset();
  *again = true;
  return recovered;
}

}  // namespace acesso
