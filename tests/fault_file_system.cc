// SPDX-License-Identifier: MIT
#include "fault_file_system.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace acesso {

namespace {

using Call = FaultFileSystem::Call;

// Puts counted faults between a caller and a real file system. FaultFileSystem opens through its
// base, then wraps what it gets in classes that hold the real object and a reference back. A
// counted call asks nextFault for an errno before it reaches the base, or after it for close;
// reads that go through then report to afterRead, which may cut the file on disk. Counts and
// planned faults sit in FaultFileSystem under one mutex, so it has to outlive the files and
// mappings it hands out.
class FaultReadableFile final : public ReadableFile {
 public:
  // The base class is built before the members, so base is still set when its name, kind and
  // identity are read, and is moved from afterwards. path is kept apart from name() because
  // shrinkAfterRead finds the file by the path it was opened with.
  FaultReadableFile(FaultFileSystem& faults, std::unique_ptr<ReadableFile> base,
                    std::string path)
      : ReadableFile(base->name(), base->kind(), base->identity()),
        faults_(faults),
        base_(std::move(base)),
        path_(std::move(path)) {}

  ReadableFile& base() { return *base_; }
  std::string const& path() const { return path_; }

  Status read(void* at, std::size_t n, std::size_t* got) override {
    *got = 0;
    // An injected failure returns before afterRead: it adds to the kRead count but not to the
    // reads of this path.
    if (int const error = faults_.nextFault(Call::kRead); error != 0)
      return Status::Error(error, name());
    // The status is held so that the cut comes after this read has its bytes; the next read is the
    // first to find the file shorter.
    Status const status = base_->read(at, n, got);
    faults_.afterRead(path_);
    return status;
  }

  // Shares both counts with read(): after one read(), a fault set earlier for the second kRead
  // call hits this one.
  Status readAt(std::uint64_t offset, void* at, std::size_t n,
                std::size_t* got) override {
    *got = 0;
    if (int const error = faults_.nextFault(Call::kRead); error != 0)
      return Status::Error(error, name());
    Status const status = base_->readAt(offset, at, n, got);
    faults_.afterRead(path_);
    return status;
  }

  // Not counted and without faults; the base is asked each time, not a stored size.
  Status size(std::uint64_t* size) override { return base_->size(size); }
  bool readMayWait() override { return base_->readMayWait(); }
  void waitForWriter() override { base_->waitForWriter(); }

 private:
  FaultFileSystem& faults_;
  std::unique_ptr<ReadableFile> base_;
  std::string const path_;
};

// Exposes the base's own bytes, and holds the base so that they stay mapped. Access straight
// through that pointer cannot be counted; read() and guarded() are where faults and cuts come in.
class FaultMapping final : public FileMapping {
 public:
  FaultMapping(FaultFileSystem& faults, std::unique_ptr<FileMapping> base,
               std::string path)
      : FileMapping(base->bytes(), base->size()),
        faults_(faults),
        base_(std::move(base)),
        path_(std::move(path)) {}

  bool read(unsigned char* dst, std::uint64_t offset, std::size_t n) override {
    // The result is a bool, so the chosen errno is lost here: any nonzero value just means
    // failure, with dst untouched.
    if (faults_.nextFault(Call::kRead) != 0) return false;
    bool const read = base_->read(dst, offset, n);
    faults_.afterRead(path_);
    return read;
  }

  // With a fault, fn is not run at all. Otherwise the whole run of fn counts as one read, however
  // many bytes it touches.
  bool guarded(void (*fn)(void*), void* context) override {
    if (faults_.nextFault(Call::kRead) != 0) return false;
    bool const ran = base_->guarded(fn, context);
    faults_.afterRead(path_);
    return ran;
  }

  bool stillReaches(std::uint64_t end) override {
    bool const reaches = base_->stillReaches(end);
    // The constructor passed on the size of that moment. The base may have a new one after its
    // check, so it is handed on again to keep this object in step.
    seeSize(base_->size());
    return reaches;
  }

 private:
  FaultFileSystem& faults_;
  std::unique_ptr<FileMapping> base_;
  std::string const path_;
};

// Writes, reserve, sync, close and attribute calls can be made to fail; describe, truncate and the
// changes of owner and mode go to the base uncounted.
class FaultWritableFile final : public WritableFile {
 public:
  // write_call is the kind that counts the file's writes; name, when not
  // empty, the name that the file goes by instead of its own.
  FaultWritableFile(FaultFileSystem& faults, std::unique_ptr<WritableFile> base,
                    Call write_call = Call::kWrite, std::string name = "")
      : WritableFile(name.empty() ? base->name() : name, base->kind(),
                     base->identity()),
        faults_(faults),
        base_(std::move(base)),
        write_call_(write_call) {}

  Status write(void const* data, std::size_t n) override {
    // A fault stops the whole write: no part of the n bytes reaches the file.
    if (int const error = faults_.nextFault(write_call_); error != 0)
      return Status::Error(error, name());
    return base_->write(data, n);
  }

  Status reserve(std::size_t n, SpaceReservation how) override {
    if (int const error = faults_.nextFault(Call::kReserve); error != 0)
      return Status::Error(error, name());
    return base_->reserve(n, how);
  }

  Status sync() override {
    if (int const error = faults_.nextFault(Call::kSync); error != 0)
      return Status::Error(error, name());
    return base_->sync();
  }

  Status close() override {
    // The file is closed either way, as a failed close leaves it.
    Status const closed = base_->close();
    // The injected error replaces the base's result, even if the base's close failed too.
    if (int const error = faults_.nextFault(Call::kClose); error != 0)
      return Status::Error(error, name());
    return closed;
  }

  // Wraps the file handed back so that its later reads are counted as well. Its path is name(), so
  // shrinkAfterRead has to be given that name to act on it.
  Status keepForReading(std::unique_ptr<ReadableFile>* file) override {
    Status const kept = base_->keepForReading(file);
    if (*file != nullptr) {
      *file = std::make_unique<FaultReadableFile>(faults_, std::move(*file),
                                                  name());
    }
    return kept;
  }

  Status describe(FileStatus* status) override {
    return base_->describe(status);
  }
  Status truncate() override { return base_->truncate(); }
  Status changeOwner(long long owner, long long group) override {
    return base_->changeOwner(owner, group);
  }
  Status changeMode(unsigned mode) override { return base_->changeMode(mode); }
  Status readAttribute(char const* name, std::vector<char>* value) override {
    // The parameter name hides the method name(), hence this->name() for the file's name in the
    // error.
    if (int const error = faults_.nextFault(Call::kAttribute); error != 0)
      return Status::Error(error, this->name());
    return base_->readAttribute(name, value);
  }
  Status writeAttribute(char const* name,
                        std::vector<char> const& value) override {
    if (int const error = faults_.nextFault(Call::kAttribute); error != 0)
      return Status::Error(error, this->name());
    return base_->writeAttribute(name, value);
  }
  Status removeAttribute(char const* name) override {
    if (int const error = faults_.nextFault(Call::kAttribute); error != 0)
      return Status::Error(error, this->name());
    return base_->removeAttribute(name);
  }

 private:
  FaultFileSystem& faults_;
  std::unique_ptr<WritableFile> base_;
  Call const write_call_;
};

}  // namespace

// Held by reference, so base has to outlive this object.
FaultFileSystem::FaultFileSystem(FileSystem& base) : base_(base) {}

FaultFileSystem::~FaultFileSystem() = default;

void FaultFileSystem::failCall(Call call, int nth, int error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Turns "nth from now" into an absolute count: with 3 calls made, nth 1 is stored as 4. Faults
  // add up and stay in the list, so several can be planned for one kind.
  faults_[call].push_back(Fault{counts_[call] + nth, false, error});
}

void FaultFileSystem::failFrom(Call call, int nth, int error) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[call].push_back(Fault{counts_[call] + nth, true, error});
}

void FaultFileSystem::shrinkAfterRead(std::string const& path, int nth,
                                      std::uint64_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Each path has one planned cut; a second request replaces the first, whether or not that was
  // carried out.
  shrinks_[path] = Shrink{reads_[path] + nth, size, false};
}

void FaultFileSystem::refuseMappings(bool refuse) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuse_mappings_ = refuse;
}

int FaultFileSystem::calls(Call call) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looks the kind up with find, since operator[] would insert an entry and cannot be used on a
  // const map.
  auto const found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

int FaultFileSystem::nextFault(Call call) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before the search, so failed calls count too. For a fault stored with first 4, calls 1
  // to 3 pass and call 4 fails; call 5 fails only if the fault is onward. If several faults match,
  // the one added first gives the errno.
  int const count = ++counts_[call];
  for (Fault const& fault : faults_[call]) {
    if (count == fault.first || (fault.onward && count > fault.first)) {
      return fault.error;
    }
  }
  return 0;
}

void FaultFileSystem::afterRead(std::string const& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  int const count = ++reads_[path];
  auto const found = shrinks_.find(path);
  // With after at 2, the first read returns here, the second cuts the file, and the third finds
  // done set. A file that grows again later is not cut twice.
  if (found == shrinks_.end() || found->second.done ||
      count < found->second.after) {
    return;
  }
  // Marked done before the attempt, and the error is dropped, so a cut that fails is not tried
  // again. The mutex stays held meanwhile, so counted calls on other threads wait until the file
  // has its new size.
  found->second.done = true;
  std::error_code ignored;
  std::filesystem::resize_file(path, found->second.size, ignored);
}

Status FaultFileSystem::openToRead(char const* path, std::string const& name,
                                   std::unique_ptr<ReadableFile>* file) {
  // Cleared first, so that after an injected failure the caller holds no file from an earlier
  // open.
  file->reset();
  if (int const error = nextFault(Call::kOpen); error != 0)
    return Status::Error(error, name);
  Status const opened = base_.openToRead(path, name, file);
  // Tests the pointer, not the status: whatever file the base hands over is wrapped, and its
  // status is passed on unchanged.
  if (*file != nullptr) {
    *file = std::make_unique<FaultReadableFile>(*this, std::move(*file), path);
  }
  return opened;
}

Status FaultFileSystem::openStandardInput(std::string const& name,
                                          std::unique_ptr<ReadableFile>* file) {
  file->reset();
  if (int const error = nextFault(Call::kOpen); error != 0)
    return Status::Error(error, name);
  Status const opened = base_.openStandardInput(name, file);
  // Standard input has no path, so its reads are counted under the empty string.
  if (*file != nullptr) {
    *file = std::make_unique<FaultReadableFile>(*this, std::move(*file),
                                                std::string());
  }
  return opened;
}

void FaultFileSystem::setStandardStreams(std::unique_ptr<ReadableFile> in,
                                         std::unique_ptr<WritableFile> out,
                                         std::unique_ptr<WritableFile> err) {
  // The input gets no wrapper here; its reads are counted only if the caller's file already does
  // so.
  input_ = std::move(in);
  if (out != nullptr) {
    // Just the writes have a count of their own; reserve, sync and close of these two streams add
    // to the same counts as other files.
    output_ = std::make_unique<FaultWritableFile>(
        *this, std::move(out), Call::kOutputWrite, "standard output");
  }
  if (err != nullptr) {
    error_ = std::make_unique<FaultWritableFile>(
        *this, std::move(err), Call::kErrorWrite, "standard error");
  }
}

ReadableFile& FaultFileSystem::standardInput() {
  return input_ != nullptr ? *input_ : base_.standardInput();
}

// Until a stream is set, the base's own is returned unwrapped, so its writes meet no faults.
WritableFile& FaultFileSystem::standardOutput() {
  return output_ != nullptr ? *output_ : base_.standardOutput();
}

WritableFile& FaultFileSystem::standardError() {
  return error_ != nullptr ? *error_ : base_.standardError();
}

Status FaultFileSystem::map(ReadableFile& file,
                            std::unique_ptr<FileMapping>* mapping) {
  mapping->reset();
  // The base is given the file it opened itself, not the wrapper. A file from elsewhere is passed
  // as it is.
  auto* const wrapped = dynamic_cast<FaultReadableFile*>(&file);
  ReadableFile& base = wrapped != nullptr ? wrapped->base() : file;
  bool refuse;
  {
    // The flag is copied in a short scope so that the mutex is free again before the base is
    // called.
    std::lock_guard<std::mutex> lock(mutex_);
    refuse = refuse_mappings_;
  }
  if (refuse) {
    // A directory is still refused as the system refuses it.
    if (base.kind() == FileKind::kDirectory)
      return Status::Error(EISDIR, file.name());
    // A refusal carries no errno: *mapping stays null, so callers have to test the pointer as well
    // as the status.
    return Status();
  }
  Status const mapped = base_.map(base, mapping);
  // The mapping takes the path of its file, so reads through either add to one count, and a cut
  // planned for that path can be set off by both.
  if (*mapping != nullptr) {
    *mapping = std::make_unique<FaultMapping>(
        *this, std::move(*mapping),
        wrapped != nullptr ? wrapped->path() : file.name());
  }
  return mapped;
}

// This and the queries down to user() go straight to the base, with no count and no fault.
FileIdentity FaultFileSystem::identify(char const* path) {
  return base_.identify(path);
}

bool FaultFileSystem::regularFileSize(char const* path, std::uint64_t* size) {
  return base_.regularFileSize(path, size);
}

std::string FaultFileSystem::resolvedName(char const* path) {
  return base_.resolvedName(path);
}

Status FaultFileSystem::describe(char const* path, bool follow_links,
                                 FileStatus* status) {
  return base_.describe(path, follow_links, status);
}

Status FaultFileSystem::readLink(char const* path, std::string* text) {
  return base_.readLink(path, text);
}

Status FaultFileSystem::checkWritable(char const* path) {
  return base_.checkWritable(path);
}

long long FaultFileSystem::user() { return base_.user(); }

Status FaultFileSystem::listAttributes(char const* path,
                                       std::vector<std::string>* names) {
  // Emptied before the fault check, so a failed call leaves no names from an earlier one.
  names->clear();
  if (int const error = nextFault(Call::kAttribute); error != 0)
    return Status::Error(error, path);
  return base_.listAttributes(path, names);
}

Status FaultFileSystem::readAttribute(char const* path, char const* name,
                                      std::vector<char>* value) {
  value->clear();
  if (int const error = nextFault(Call::kAttribute); error != 0)
    return Status::Error(error, path);
  return base_.readAttribute(path, name, value);
}

// The directory is handed out unwrapped and uncounted, so the methods below can pass it to the
// base without the unwrapping that map() needs.
Status FaultFileSystem::openDirectory(std::string const& path,
                                      std::string const& name,
                                      std::unique_ptr<Directory>* directory) {
  return base_.openDirectory(path, name, directory);
}

Status FaultFileSystem::createWithin(Directory& directory,
                                     std::string const& base, unsigned mode,
                                     std::string const& name,
                                     std::unique_ptr<WritableFile>* file) {
  file->reset();
  // A fault here comes before the base is called, so no file is created. A file that is created
  // comes back wrapped, and its writes, sync and close can fail in turn.
  if (int const error = nextFault(Call::kCreate); error != 0)
    return Status::Error(error, name);
  Status const created = base_.createWithin(directory, base, mode, name, file);
  if (*file != nullptr) {
    *file = std::make_unique<FaultWritableFile>(*this, std::move(*file));
  }
  return created;
}

Status FaultFileSystem::renameWithin(Directory& directory,
                                     std::string const& from,
                                     std::string const& to,
                                     std::string const& name) {
  // On a fault nothing is renamed: from and to stay as they were.
  if (int const error = nextFault(Call::kRename); error != 0)
    return Status::Error(error, name);
  return base_.renameWithin(directory, from, to, name);
}

// The parameter base is the file's name within the directory; base_ is the file system underneath.
Status FaultFileSystem::removeWithin(Directory& directory,
                                     std::string const& base) {
  if (int const error = nextFault(Call::kRemoveWithin); error != 0)
    return Status::Error(error, base);
  return base_.removeWithin(directory, base);
}

Status FaultFileSystem::openToWrite(char const* path, WriteOpen how,
                                    std::unique_ptr<WritableFile>* file) {
  file->reset();
  // Shares the kOpen count with the opens for reading: after two inputs, the output is the third
  // call. The fault comes before the base's open, so an existing file is not touched.
  if (int const error = nextFault(Call::kOpen); error != 0)
    return Status::Error(error, path);
  Status const opened = base_.openToWrite(path, how, file);
  if (*file != nullptr) {
    *file = std::make_unique<FaultWritableFile>(*this, std::move(*file));
  }
  return opened;
}

}  // namespace acesso
