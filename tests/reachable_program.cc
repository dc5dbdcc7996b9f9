// SPDX-License-Identifier: MIT
#include "reachable_program.h"

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace acesso {

namespace fs = std::filesystem;

namespace {

// Mode 0755, used for both the directory and the program: the execute bits let others search the
// one and run the other.
constexpr fs::perms kEveryoneReadsAndRuns =
    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
    fs::perms::others_read | fs::perms::others_exec;

}  // namespace

fs::path reachableCopy(fs::path const& program, fs::path const& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  // Set explicitly because the umask can narrow a new directory's mode, and an existing directory
  // keeps its own.
  if (!error) fs::permissions(dir, kEveryoneReadsAndRuns, error);
  fs::path const copy = dir / program.filename();
  // A copy of an older build is replaced; one of this build is kept.
  if (!error) {
    fs::copy_file(program, copy, fs::copy_options::update_existing, error);
  }
  if (!error) fs::permissions(copy, kEveryoneReadsAndRuns, error);
  // Each step runs only if the last succeeded, so this holds the first failure's reason.
  if (error) {
    throw std::runtime_error("cannot copy " + program.string() + " to " +
                             dir.string() + ": " + error.message());
  }
  return copy;
}

std::string whyOthersCannotReach(fs::path const& dir) {
  fs::path const absolute = fs::absolute(dir);
  fs::path walked;
  // For /root/t, walked becomes /, /root, then /root/t.
  for (fs::path const& part : absolute) {
    walked /= part;
    struct stat st;
    if (stat(walked.c_str(), &st) != 0) {
      return walked.string() + " cannot be looked at";
    }
    // Passing through needs only the search bit: 0711 passes, 0750 is reported.
    if ((st.st_mode & S_IXOTH) == 0) {
      char mode[8];
      // The mask drops the file type, leaving at most four octal digits.
      std::snprintf(mode, sizeof mode, "%04o",
                    static_cast<unsigned>(st.st_mode & 07777));
      return walked.string() + " (mode " + mode +
             ") is closed to other users, who cannot reach the test's tree";
    }
  }
  return "";
}

}  // namespace acesso
