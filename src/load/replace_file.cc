#include "load/replace_file.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <random>

#include "port/interrupt_cleanup.h"
#include "port/last_error.h"
#include "port/replace_file_platform.h"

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

ReplacingFile::~ReplacingFile() { abandon(); }

bool ReplacingFile::open(char const* name) {
  error_ = 0;
  ReplaceTarget const target = findReplaceTarget(name);
  if (target.kind == ReplaceTarget::kOther) return openInPlace(name);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    int error = 0;
    if (createBeside(target, &error)) return true;
    if (error == EEXIST) continue;
    // A name too long for the directory or for the cleanup, or a directory
    // closed to new files: the old file is written as it always was.
    if (error == ENAMETOOLONG || isNoCreateError(error)) {
      return openInPlace(name);
    }
    error_ = error;
    return false;
  }
  error_ = EEXIST;
  return false;
}

bool ReplacingFile::createBeside(ReplaceTarget const& target, int* error) {
  // Every string is made before the file, so that running out of memory
  // leaves nothing behind.
  target_path_ = target.path;
  new_path_ = target.path + "." + randomSuffix();
  {
    InterruptsDeferred deferred;
    file_ = createExclusive(new_path_, target, error);
    if (file_ != nullptr && !armInterruptCleanup(new_path_.c_str())) {
      std::fclose(file_);
      file_ = nullptr;
      removeFile(new_path_);
      *error = ENAMETOOLONG;
    }
  }
  if (file_ == nullptr) {
    new_path_.clear();
    return false;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool ReplacingFile::openInPlace(char const* name) {
  errno = 0;
  file_ = std::fopen(name, "wb");
  if (file_ == nullptr) {
    error_ = lastError();
    return false;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool ReplacingFile::commit() {
  bool const closed = closeFile();
  if (new_path_.empty()) return closed;  // written in place
  if (closed) {
    int const error = renameOver(new_path_, target_path_);
    if (error == 0) {
      disarmInterruptCleanup();
      new_path_.clear();
      return true;
    }
    error_ = error;
  }
  removeNew();
  return false;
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
  if (new_path_.empty()) return;
  removeFile(new_path_);
  disarmInterruptCleanup();
  new_path_.clear();
}
