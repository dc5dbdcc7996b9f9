// SPDX-License-Identifier: MIT
#include "io/replace_file.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <random>
#include <utility>

#include "i18n/translate.h"
#include "io/replacement_rules.h"

namespace acesso {

namespace {

// Names tried before the creation gives up: each is taken only when another
// file has it already, which random names make rare.
constexpr int kNameAttempts = 100;
constexpr int kSuffixLength = 8;

std::uint64_t seed() {
  std::uint64_t value = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    value ^= (std::uint64_t{device()} << 32) ^ device();
  } catch (std::exception const&) {
    // No such device here: the clock alone tells two runs apart.
  }
  return value;
}

// kSuffixLength letters and digits, drawn anew at each call.
std::string randomSuffix() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 random(seed());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kAlphabet[pick(random)];
  return suffix;
}

}  // namespace

ReplacingFile::ReplacingFile(FileSystem& file_system)
    : file_system_(file_system) {}

ReplacingFile::~ReplacingFile() { abandon(); }

Status ReplacingFile::open(char const* name) {
  name_ = name;
  carried_.clear();
  stray_ = Status();
  target_ = findReplaceTarget(file_system_, name);
  if (target_.unprobed != 0) return Status::Error(target_.unprobed, name);
  Status planted = checkNotPlanted(file_system_, target_);
  if (!planted.ok()) return planted;
  if (target_.kind == ReplaceTarget::kInPlace) return openInPlace(name);
  if (target_.kind == ReplaceTarget::kRegular) {
    // The file is replaced only where it could have been written.
    Status writable = checkWritable(file_system_, target_);
    if (!writable.ok()) return writable;
    Status mounted = checkNotMountPoint(file_system_, target_);
    if (!mounted.ok()) return mounted;
  }
  // Nothing is made where it could not go again.
  Status renames = checkDirectoryTakesRenames(file_system_, target_);
  if (!renames.ok()) return renames;
  if (directoryImmutable(file_system_, target_) ||
      (target_.kind == ReplaceTarget::kRegular &&
       renameRefused(file_system_, target_))) {
    return openInPlace(name);
  }
  Status status =
      file_system_.openDirectory(target_.directory, target_.name, &directory_);
  if (status.ok()) {
    // A name that another file has already is followed by another.
    int attempts = 0;
    do {
      status = createBeside();
    } while (status.code() == EEXIST && ++attempts < kNameAttempts);
    if (status.ok()) return carryOldFile();
  }
  directory_.reset();
  // A directory that cannot be named or that is closed to new files: the
  // old file is written as it always was.
  if (status.code() == ENAMETOOLONG || isNoCreateError(status)) {
    return openInPlace(name);
  }
  return status;
}

Status ReplacingFile::createBeside() {
  // Every string is made before the file, so that running out of memory
  // leaves nothing behind.
  new_name_ = ".acesso-" + randomSuffix();
  Status const created = file_system_.createWithin(
      *directory_, new_name_, newFileMode(target_), target_.name, &file_);
  if (!created.ok()) new_name_.clear();
  return created;
}

Status ReplacingFile::carryOldFile() {
  if (target_.kind != ReplaceTarget::kRegular) return Status();
  Status const carried =
      acesso::carryOldFile(file_system_, target_, *file_, &carried_);
  // A new file that is not what the old one is goes, and the old one stays.
  if (!carried.ok()) abandon();
  return carried;
}

Status ReplacingFile::openInPlace(char const* name) {
  return acesso::openInPlace(file_system_, name, &file_);
}

Status ReplacingFile::commit(std::unique_ptr<ReadableFile>* committed,
                             BeforeRename const& before_rename) {
  if (committed != nullptr) committed->reset();
  std::unique_ptr<ReadableFile> readable;
  // A file that cannot be kept for reading is read by its name.
  if (committed != nullptr && file_ != nullptr && !new_name_.empty()) {
    (void)file_->keepForReading(&readable);
  }
  if (!new_name_.empty() && target_.kind == ReplaceTarget::kRegular) {
    // The old file as it is now: a chmod, a chown or an access list set
    // while the new file was written holds for the new one too. A lock on
    // the old file would not have stopped them.
    refreshTarget(file_system_, &target_);
    if (Status const carried = carryOldFile(); !carried.ok()) return carried;
  }
  Status status = closeFile();
  if (new_name_.empty()) return status;  // written in place
  if (status.ok() && before_rename)
    before_rename(target_.directory + new_name_);
  if (status.ok())
    status = file_system_.renameWithin(*directory_, new_name_, target_.base,
                                       target_.name);
  if (status.ok()) {
    new_name_.clear();
    directory_.reset();
    if (committed != nullptr) *committed = std::move(readable);
    return status;
  }
  readable.reset();
  removeNew();
  return status;
}

void ReplacingFile::abandon() {
  // What is abandoned is not read: a failed close changes nothing.
  (void)closeFile();
  removeNew();
}

Status ReplacingFile::closeFile() {
  if (file_ == nullptr) return Status();
  Status const closed = file_->close();
  file_.reset();
  // The failure names the file as open was given it.
  return closed.ok() ? closed : Status::Error(closed.code(), name_);
}

void ReplacingFile::removeNew() {
  if (!new_name_.empty()) {
    std::uint64_t size = 0;
    bool const sized = file_system_.regularFileSize(
        (target_.directory + new_name_).c_str(), &size);
    Status const removed = file_system_.removeWithin(*directory_, new_name_);
    if (!removed.ok()) stray_ = strayStatus(removed.code(), sized, size);
    new_name_.clear();
  }
  directory_.reset();
}

Status ReplacingFile::strayStatus(int error, bool sized,
                                  std::uint64_t size) const {
  // The size tells the user how much of the new records it holds.
  std::string const bytes = std::to_string(size);
  std::string const what =
      sized ? fill(trn("the new file %1$s beside it, of %2$s byte, could "
                       "not be removed; remove it yourself",
                       "the new file %1$s beside it, of %2$s bytes, could "
                       "not be removed; remove it yourself",
                       size),
                   {new_name_, bytes})
            : fill(tr("the new file %1$s beside it could not be removed; "
                      "remove it yourself"),
                   {new_name_});
  return Status::Error(error, target_.name, what);
}

}  // namespace acesso
