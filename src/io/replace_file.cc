// SPDX-License-Identifier: MIT
#include "io/replace_file.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <random>

#include "port/last_error.h"
#include "port/replace_file_platform.h"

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

ReplacingFile::ReplacingFile() = default;

ReplacingFile::~ReplacingFile() {
  abandon();
  closeDescriptor(readable_);
}

Status ReplacingFile::open(char const* name) {
  name_ = name;
  target_ = std::make_unique<ReplaceTarget>(findReplaceTarget(name));
  ReplaceTarget const& target = *target_;
  Status planted = checkNotPlanted(target);
  if (!planted.ok()) return planted;
  if (target.kind == ReplaceTarget::kOther) return openInPlace(name);
  if (target.kind == ReplaceTarget::kRegular) {
    // The file is replaced only where it could have been written.
    Status writable = checkWritable(target);
    if (!writable.ok()) return writable;
    if (renameRefused(target)) return openInPlace(name);
  }
  Status status = openDirectory(&directory_, target);
  for (int attempt = 0; status.ok() && attempt < kNameAttempts; ++attempt) {
    status = createBeside();
    if (status.ok()) return status;
    if (status.code() != EEXIST) break;
  }
  closeDirectory(directory_);
  directory_ = -1;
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
  Status created;
  {
    InterruptsDeferred deferred;
    created = createExclusive(&file_, directory_, *target_, new_name_);
  }
  if (!created.ok()) {
    new_name_.clear();
    return created;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return created;
}

Status ReplacingFile::openInPlace(char const* name) {
  Status opened = acesso::openInPlace(&file_, name);
  if (opened.ok()) std::setvbuf(file_, nullptr, _IONBF, 0);
  return opened;
}

Status ReplacingFile::commit() {
  int const readable = new_name_.empty() ? -1 : keepForReading(file_);
  Status status = closeFile();
  if (new_name_.empty()) return status;  // written in place
  if (status.ok()) status = renameOver(directory_, *target_, new_name_);
  if (status.ok()) {
    disarmInterruptCleanup();
    new_name_.clear();
    closeDirectory(directory_);
    directory_ = -1;
    closeDescriptor(readable_);
    readable_ = readable;
    return status;
  }
  closeDescriptor(readable);
  removeNew();
  return status;
}

int ReplacingFile::releaseReadable() {
  int const readable = readable_;
  readable_ = -1;
  return readable;
}

void ReplacingFile::abandon() {
  // What is abandoned is not read: a failed close changes nothing.
  (void)closeFile();
  removeNew();
}

Status ReplacingFile::closeFile() {
  if (file_ == nullptr) return Status();
  errno = 0;
  bool const closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed ? Status() : Status::Error(lastError(), name_);
}

void ReplacingFile::removeNew() {
  if (!new_name_.empty()) {
    removeFile(directory_, *target_, new_name_);
    disarmInterruptCleanup();
    new_name_.clear();
  }
  closeDirectory(directory_);
  directory_ = -1;
}

}  // namespace acesso
