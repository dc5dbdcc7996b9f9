// SPDX-License-Identifier: MIT
// Status: the outcome of an operation on a file: success, or the system's
// reason for the failure (an errno value) with the name of the file that it
// concerns, as the programs' error lines show them.
#ifndef ACESSO_UTIL_STATUS_H_
#define ACESSO_UTIL_STATUS_H_

#include <string>
#include <string_view>
#include <utility>

namespace acesso {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;

  // The failure of an operation on file, for the errno value code (not 0).
  static Status Error(int code, std::string_view file) {
    return Status(code, std::string(file), std::string());
  }

  // The same, for a step of the operation that the system's text alone
  // would not tell (what it could not do to the file), shown between the
  // file's name and that text.
  static Status Error(int code, std::string_view file, std::string_view what) {
    return Status(code, std::string(file), std::string(what));
  }

  bool ok() const { return code_ == 0; }

  // The errno value; 0 for success.
  int code() const { return code_; }

  // The name of the file, as the caller gave it; empty for success.
  std::string const& file() const { return file_; }

  // The step that failed, as the second form of Error gave it; most often
  // empty.
  std::string const& what() const { return what_; }

 private:
  Status(int code, std::string file, std::string what)
      : code_(code), file_(std::move(file)), what_(std::move(what)) {}

  int code_ = 0;
  std::string file_;
  std::string what_;
};

}  // namespace acesso

#endif  // ACESSO_UTIL_STATUS_H_
