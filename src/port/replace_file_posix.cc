// ReplacingFile's system calls on POSIX systems: lstat and readlink to follow
// the links, open with O_EXCL, fchmod, rename and unlink.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "port/last_error.h"
#include "port/replace_file_platform.h"

namespace {

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// The directory part of path, with its last '/', or "" for a bare name.
std::string directoryOf(std::string const& path) {
  std::string::size_type const slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The text of the symbolic link at path, or false.
bool readLink(std::string const& path, std::string* text) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t const n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      text->assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

ReplaceTarget findReplaceTarget(char const* name) {
  ReplaceTarget target;
  target.path = name;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st;
    if (lstat(target.path.c_str(), &st) != 0) {
      // A name that is not there yet is made; any other failure is left to
      // the open in place to report.
      target.kind =
          errno == ENOENT ? ReplaceTarget::kMissing : ReplaceTarget::kOther;
      return target;
    }
    if (S_ISREG(st.st_mode)) {
      target.kind = ReplaceTarget::kRegular;
      target.mode = static_cast<unsigned>(st.st_mode & 07777);
      return target;
    }
    std::string text;
    if (!S_ISLNK(st.st_mode) || !readLink(target.path, &text) || text.empty()) {
      break;
    }
    target.path = text[0] == '/' ? text : directoryOf(target.path) + text;
  }
  target.kind = ReplaceTarget::kOther;
  return target;
}

std::FILE* createExclusive(std::string const& path, ReplaceTarget const& target,
                           int* error) {
  bool const replacing = target.kind == ReplaceTarget::kRegular;
  // A replacing file is readable by its owner alone until it has the old
  // file's bits; a new one gets what the umask leaves, as fopen gives.
  int const fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
             replacing ? 0600 : 0666);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  if (replacing && fchmod(fd, static_cast<mode_t>(target.mode)) != 0) {
    // A file system without permission bits keeps what it gives.
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    *error = lastError();
    close(fd);
    unlink(path.c_str());
  }
  return file;
}

bool isNoCreateError(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

int renameOver(std::string const& from, std::string const& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void removeFile(std::string const& path) { unlink(path.c_str()); }
