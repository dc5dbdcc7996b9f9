#include "load/replace_file.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <random>

#include "port/interrupt_cleanup.h"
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

bool ReplacingFile::open(char const* name) {
  error_ = 0;
  target_ = std::make_unique<ReplaceTarget>(findReplaceTarget(name));
  ReplaceTarget const& target = *target_;
  if (target.kind == ReplaceTarget::kOther) return openInPlace(name);
  if (target.kind == ReplaceTarget::kRegular) {
    // The file is replaced only where it could have been written.
    error_ = checkWritable(target);
    if (error_ != 0) return false;
    if (renameRefused(target)) return openInPlace(name);
  }
  int error = 0;
  directory_ = openDirectory(target, &error);
  for (int attempt = 0; directory_ >= 0 && attempt < kNameAttempts; ++attempt) {
    if (createBeside(&error)) return true;
    if (error != EEXIST) break;
  }
  closeDirectory(directory_);
  directory_ = -1;
  // A directory that cannot be named or that is closed to new files: the
  // old file is written as it always was.
  if (error == ENAMETOOLONG || isNoCreateError(error)) {
    return openInPlace(name);
  }
  error_ = error;
  return false;
}

bool ReplacingFile::createBeside(int* error) {
  // Every string is made before the file, so that running out of memory
  // leaves nothing behind.
  new_name_ = ".acesso-" + randomSuffix();
  {
    InterruptsDeferred deferred;
    file_ = createExclusive(directory_, *target_, new_name_, error);
  }
  if (file_ == nullptr) {
    new_name_.clear();
    return false;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool ReplacingFile::openInPlace(char const* name) {
  int error = 0;
  file_ = acesso::openInPlace(name, &error);
  if (file_ == nullptr) {
    error_ = error;
    return false;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool ReplacingFile::commit() {
  int const readable = new_name_.empty() ? -1 : keepForReading(file_);
  bool const closed = closeFile();
  if (new_name_.empty()) return closed;  // written in place
  if (closed) {
    int const error = renameOver(directory_, *target_, new_name_);
    if (error == 0) {
      disarmInterruptCleanup();
      new_name_.clear();
      closeDirectory(directory_);
      directory_ = -1;
      closeDescriptor(readable_);
      readable_ = readable;
      return true;
    }
    error_ = error;
  }
  closeDescriptor(readable);
  removeNew();
  return false;
}

int ReplacingFile::releaseReadable() {
  int const readable = readable_;
  readable_ = -1;
  return readable;
}

void ReplacingFile::abandon() {
  closeFile();
  removeNew();
}

bool ReplacingFile::closeFile() {
  if (file_ == nullptr) return true;
  errno = 0;
  bool const closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed && error_ == 0) error_ = lastError();
  return closed;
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
