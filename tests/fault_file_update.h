// SPDX-License-Identifier: MIT
// FaultFileUpdates: the system's FileUpdates with faults put in on demand,
// counted and chosen by a FaultFileSystem (its kOpen, kCreate, kRead,
// kWrite, kSync, kClose, kTruncate and kRemove calls), and the process
// ended at a chosen call, as a kill at that instant would end it.
#ifndef ACESSO_TESTS_FAULT_FILE_UPDATE_H_
#define ACESSO_TESTS_FAULT_FILE_UPDATE_H_

#include <memory>
#include <string>

#include "fault_file_system.h"
#include "port/file_update.h"

namespace acesso {

class FaultFileUpdates : public FileUpdates {
 public:
  using Call = FaultFileSystem::Call;

  // The exit status of a process ended at a call.
  static constexpr int kEndedStatus = 70;

  explicit FaultFileUpdates(FaultFileSystem& faults,
                            FileUpdates& base = FileUpdates::system());

  // Ends the process (std::_Exit(kEndedStatus)) at the nth call of that
  // kind from now on, before the call reaches the system.
  void endProcessAt(Call call, int nth);

  Status openLocked(char const* path, std::string const& name, bool writable,
                    std::unique_ptr<LockedFile>* file) override;
  Status createBeside(char const* path, LockedFile& like,
                      std::unique_ptr<JournalFile>* file) override;
  bool trustedBeside(char const* path, LockedFile& like) override;
  bool renamesOverOpenFiles() const override {
    return base_.renamesOverOpenFiles();
  }
  Status remove(char const* path) override;
  Status syncDirectoryOf(char const* path) override;

  // For the wrapped files: counts a call of that kind, ends the process
  // there when asked, and tells the errno value that it is to fail with, or
  // 0.
  int nextFault(Call call);

 private:
  FaultFileSystem& faults_;
  FileUpdates& base_;
  bool end_ = false;
  Call end_call_ = Call::kWrite;
  int end_at_ = 0;
};

}  // namespace acesso

#endif  // ACESSO_TESTS_FAULT_FILE_UPDATE_H_
