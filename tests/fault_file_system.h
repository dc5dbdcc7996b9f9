// SPDX-License-Identifier: MIT
// FaultFileSystem: the system's file system with faults put in on demand:
// the Nth call of a kind fails with a chosen errno, a file shrinks after
// its Nth read, mappings are refused. Tests hand it to the classes that
// open files in place of FileSystem::system().
#ifndef ACESSO_TESTS_FAULT_FILE_SYSTEM_H_
#define ACESSO_TESTS_FAULT_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "port/file_system.h"

namespace acesso {

class FaultFileSystem : public FileSystem {
 public:
  // The calls that can be made to fail, each counted on its own.
  enum class Call {
    kOpen,          // openToRead, openStandardInput, openToWrite
    kCreate,        // createWithin
    kRead,          // read, readAt; a mapping's read and guarded
    kWrite,         // a WritableFile's write, the standard streams' aside
    kOutputWrite,   // a write of standard output (setStandardStreams)
    kErrorWrite,    // a write of standard error (setStandardStreams)
    kReserve,       // a WritableFile's reserve
    kSync,          // a WritableFile's sync
    kClose,         // a WritableFile's close
    kRename,        // renameWithin
    kRemoveWithin,  // removeWithin: the file stays
    // listAttributes and readAttribute, and an open file's read, write and
    // removal of one
    kAttribute,
    kTruncate,  // a LockedFile's truncate (FaultFileUpdates)
    kRemove,    // FileUpdates::remove (FaultFileUpdates)
  };

  explicit FaultFileSystem(FileSystem& base = FileSystem::system());
  ~FaultFileSystem() override;

  // Makes the nth call of that kind from now on (1 for the next) fail with
  // the errno value error, without reaching the system. The calls
  // before it go through.
  void failCall(Call call, int nth, int error);

  // Makes every call of that kind from the nth on fail with error.
  void failFrom(Call call, int nth, int error);

  // After the nth read of the file opened as path (counted over every file
  // opened so), cuts the file on disk to size bytes: the reads after it and
  // its mapping find it shorter, as when another process cuts it.
  void shrinkAfterRead(std::string const& path, int nth, std::uint64_t size);

  // Whether map() refuses every mapping from now on, as a system without
  // address space for it does.
  void refuseMappings(bool refuse);

  // How many calls of that kind were made so far, failed ones included.
  int calls(Call call) const;

  // Makes in, out and err the standard streams from now on (any of them
  // null keeps the base's), out and err named "standard output" and
  // "standard error" as the system's are, their writes failing as failCall and
  // failFrom say for kOutputWrite and kErrorWrite, counted apart from the
  // other files' writes: a test's own file given as standard output can
  // then fill (ENOSPC), lose its reader (EPIPE) or be closed (EBADF) at the
  // Nth write of a run.
  void setStandardStreams(std::unique_ptr<ReadableFile> in,
                          std::unique_ptr<WritableFile> out,
                          std::unique_ptr<WritableFile> err);
  ReadableFile& standardInput() override;
  WritableFile& standardOutput() override;
  WritableFile& standardError() override;

  Status openToRead(char const* path, std::string const& name,
                    std::unique_ptr<ReadableFile>* file) override;
  Status openStandardInput(std::string const& name,
                           std::unique_ptr<ReadableFile>* file) override;
  Status map(ReadableFile& file,
             std::unique_ptr<FileMapping>* mapping) override;
  FileIdentity identify(char const* path) override;
  bool regularFileSize(char const* path, std::uint64_t* size) override;
  std::string resolvedName(char const* path) override;
  Status describe(char const* path, bool follow_links,
                  FileStatus* status) override;
  Status readLink(char const* path, std::string* text) override;
  Status checkWritable(char const* path) override;
  long long user() override;
  Status listAttributes(char const* path,
                        std::vector<std::string>* names) override;
  Status readAttribute(char const* path, char const* name,
                       std::vector<char>* value) override;
  Status openDirectory(std::string const& path, std::string const& name,
                       std::unique_ptr<Directory>* directory) override;
  Status createWithin(Directory& directory, std::string const& base,
                      unsigned mode, std::string const& name,
                      std::unique_ptr<WritableFile>* file) override;
  Status renameWithin(Directory& directory, std::string const& from,
                      std::string const& to, std::string const& name) override;
  Status removeWithin(Directory& directory, std::string const& base) override;
  Status openToWrite(char const* path, WriteOpen how,
                     std::unique_ptr<WritableFile>* file) override;

  // For the wrapped files: counts a call of that kind and tells the errno
  // value that it is to fail with, or 0. Then, for a read of path, cuts the
  // file where shrinkAfterRead asked.
  int nextFault(Call call);
  void afterRead(std::string const& path);

 private:
  struct Fault {
    int first;  // the call's count, from 1
    bool onward;
    int error;
  };
  struct Shrink {
    int after;
    std::uint64_t size;
    bool done;
  };

  FileSystem& base_;
  mutable std::mutex mutex_;
  std::map<Call, int> counts_;
  std::map<Call, std::vector<Fault>> faults_;
  std::map<std::string, int> reads_;
  std::map<std::string, Shrink> shrinks_;
  bool refuse_mappings_ = false;
  std::unique_ptr<ReadableFile> input_;
  std::unique_ptr<WritableFile> output_;
  std::unique_ptr<WritableFile> error_;
};

}  // namespace acesso

#endif  // ACESSO_TESTS_FAULT_FILE_SYSTEM_H_
