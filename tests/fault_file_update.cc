// SPDX-License-Identifier: MIT
#include "fault_file_update.h"

#include <cstdlib>
#include <utility>

namespace acesso {

namespace {

// Puts faults on a FileUpdates and on the files it opens, so that a test can make a chosen call
// fail or end the process there. Opened files come back inside wrappers that hold a reference to
// the FaultFileUpdates, which must therefore outlive them. A call that can fail goes first through
// nextFault, which counts it in the shared FaultFileSystem; a nonzero errno value becomes an error
// Status, and 0 lets the call go on to the base. The counts are kept by kind of call and not by
// file, so journal writes and writes in place advance the same number.
class FaultLockedFile final : public LockedFile {
 public:
  FaultLockedFile(std::unique_ptr<LockedFile> base, FaultFileUpdates& faults)
      : base_(std::move(base)), faults_(faults) {}

  LockedFile& base() { return *base_; }

  // Names, locks and sizes go straight to the base and are not counted, so they do not shift the
  // number of a later fault.
  std::string const& name() const override { return base_->name(); }
  FileIdentity identity() const override { return base_->identity(); }
  bool writable() const override { return base_->writable(); }
  Status tryLock(LockMode mode, bool* taken) override {
    return base_->tryLock(mode, taken);
  }
  Status lock(LockMode mode) override { return base_->lock(mode); }
  void unlock() override { base_->unlock(); }
  Status size(std::uint64_t* size) override { return base_->size(size); }

  Status readAt(std::uint64_t offset, void* at, std::size_t n,
                std::size_t* got) override {
    *got = 0;
    if (int const error = faults_.nextFault(FaultFileUpdates::Call::kRead))
      return Status::Error(error, name());
    return base_->readAt(offset, at, n, got);
  }
  Status writeAt(std::uint64_t offset, void const* data,
                 std::size_t n) override {
    // A fault here leaves the file untouched, unlike one in the journal's write, which leaves half
    // of the data.
    if (int const error = faults_.nextFault(FaultFileUpdates::Call::kWrite))
      return Status::Error(error, name());
    return base_->writeAt(offset, data, n);
  }
  Status truncate(std::uint64_t size) override {
    if (int const error = faults_.nextFault(FaultFileUpdates::Call::kTruncate))
      return Status::Error(error, name());
    return base_->truncate(size);
  }
  Status sync() override {
    if (int const error = faults_.nextFault(FaultFileUpdates::Call::kSync))
      return Status::Error(error, name());
    return base_->sync();
  }

 private:
  std::unique_ptr<LockedFile> base_;
  FaultFileUpdates& faults_;
};

class FaultJournalFile final : public JournalFile {
 public:
  FaultJournalFile(std::unique_ptr<JournalFile> base, FaultFileUpdates& faults)
      : base_(std::move(base)), faults_(faults) {}

  // A failed write has written part of what it was given, as a full disk
  // leaves it.
  Status write(void const* data, std::size_t n) override {
    // The half is rounded down: 5 bytes leave 2, and 1 byte leaves none. A process ended at this
    // call ends inside nextFault, before even that half is written.
    if (int const error = faults_.nextFault(FaultFileUpdates::Call::kWrite)) {
      (void)base_->write(data, n / 2);
      return Status::Error(error, "journal");
    }
    return base_->write(data, n);
  }
  Status sync() override {
    if (int const error = faults_.nextFault(FaultFileUpdates::Call::kSync))
      return Status::Error(error, "journal");
    return base_->sync();
  }
  Status close() override {
    // The base is closed even when a fault is reported, and its own status gives way to the
    // injected one.
    if (int const error = faults_.nextFault(FaultFileUpdates::Call::kClose)) {
      (void)base_->close();
      return Status::Error(error, "journal");
    }
    return base_->close();
  }

 private:
  std::unique_ptr<JournalFile> base_;
  FaultFileUpdates& faults_;
};

// The system's file under a fault-injecting one.
LockedFile& unwrapped(LockedFile& file) {
  // The cast gives null for a file that is not wrapped here, and such a file is passed on as it
  // is.
  auto* fault = dynamic_cast<FaultLockedFile*>(&file);
  return fault != nullptr ? fault->base() : file;
}

}  // namespace

FaultFileUpdates::FaultFileUpdates(FaultFileSystem& faults, FileUpdates& base)
    : faults_(faults), base_(base) {}

void FaultFileUpdates::endProcessAt(Call call, int nth) {
  end_ = true;
  end_call_ = call;
  // The count starts from the calls already made: after 3 writes, nth 2 gives 5. There is one end
  // point, so a later request replaces an earlier one.
  end_at_ = faults_.calls(call) + nth;
}

int FaultFileUpdates::nextFault(Call call) {
  // This must come before the check below, since it counts the present call. An end at the same
  // call as a fault wins, as the error is not yet returned.
  int const error = faults_.nextFault(call);
  if (end_ && call == end_call_ && faults_.calls(call) == end_at_) {
    // _Exit runs no destructors or atexit handlers, so nothing is tidied up that a kill would have
    // left behind.
    std::_Exit(kEndedStatus);
  }
  return error;
}

Status FaultFileUpdates::openLocked(char const* path, std::string const& name,
                                    bool writable,
                                    std::unique_ptr<LockedFile>* file) {
  // Emptied first, so that after a failure the caller does not still hold a file from before.
  file->reset();
  if (int const error = nextFault(Call::kOpen)) {
    return Status::Error(error, name);
  }
  std::unique_ptr<LockedFile> base;
  Status const status = base_.openLocked(path, name, writable, &base);
  if (status.ok())
    *file = std::make_unique<FaultLockedFile>(std::move(base), *this);
  return status;
}

Status FaultFileUpdates::createBeside(char const* path, LockedFile& like,
                                      std::unique_ptr<JournalFile>* file) {
  file->reset();
  if (int const error = nextFault(Call::kCreate)) {
    return Status::Error(error, path);
  }
  std::unique_ptr<JournalFile> base;
  // The base is given the file it opened itself, not the wrapper around it.
  Status const status = base_.createBeside(path, unwrapped(like), &base);
  if (status.ok())
    *file = std::make_unique<FaultJournalFile>(std::move(base), *this);
  return status;
}

bool FaultFileUpdates::trustedBeside(char const* path, LockedFile& like) {
  return base_.trustedBeside(path, unwrapped(like));
}

Status FaultFileUpdates::remove(char const* path) {
  if (int const error = nextFault(Call::kRemove)) {
    return Status::Error(error, path);
  }
  return base_.remove(path);
}

Status FaultFileUpdates::syncDirectoryOf(char const* path) {
  // Counted as kSync together with the syncs of files: after one journal sync and one file sync,
  // this is the third.
  if (int const error = nextFault(Call::kSync)) {
    return Status::Error(error, path);
  }
  return base_.syncDirectoryOf(path);
}

}  // namespace acesso
