// SPDX-License-Identifier: MIT
// Names on POSIX systems: the one walk along a chain of symbolic links (by
// lstat and readlink), and what a world-writable sticky directory lets
// another user plant in it.
#include "port/links_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace acesso {

namespace {

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// The text of the symbolic link at path, or false.
bool readLink(std::string* text, std::string const& path) {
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

// Walks the chain of symbolic links that starts at path, by the links'
// text, as far as the system itself follows one (kMaxLinks). At each name,
// at(name, info, error) is given its lstat, or the errno value of a failed
// lstat (info unset then), and says whether to go on; the walk also ends at
// a name that is no link, or whose text cannot be read. Returns the last
// name reached.
template <class At>
std::string walkLinks(std::string path, At at) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat info;
    int const error = lstat(path.c_str(), &info) == 0 ? 0 : errno;
    if (!at(path, info, error) || error != 0) return path;
    std::string text;
    if (!S_ISLNK(info.st_mode) || !readLink(&text, path) || text.empty()) {
      return path;
    }
    path = text[0] == '/' ? text : directoryOf(path) + text;
  }
  return path;
}

}  // namespace

std::string directoryOf(std::string const& path) {
  std::string::size_type const slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void followLinks(ReplaceTarget* target, struct stat* end) {
  target->kind = ReplaceTarget::kOther;
  target->path =
      walkLinks(target->path,
                [&](std::string const&, struct stat const& info, int error) {
                  if (error != 0) {
                    // A name that is not there yet is made; any other failure
                    // is left to the open in place to report.
                    target->kind = error == ENOENT ? ReplaceTarget::kMissing
                                                   : ReplaceTarget::kOther;
                    return false;
                  }
                  *end = info;
                  if (!S_ISREG(info.st_mode)) return true;
                  target->kind = ReplaceTarget::kRegular;
                  return false;
                });
}

bool sharedDirectoryOwner(uid_t* owner, std::string const& dir) {
  struct stat st;
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      (st.st_mode & S_ISVTX) == 0 || (st.st_mode & S_IWOTH) == 0) {
    return false;
  }
  *owner = st.st_uid;
  return true;
}

bool plantedFile(uid_t file_owner, uid_t directory_owner) {
  return file_owner != geteuid() && file_owner != directory_owner;
}

Status plantedError(std::string const& name, char const* what) {
  return Status::Error(EACCES, name,
                       std::string("another user's ") + what +
                           " in a world-writable sticky directory");
}

bool plantedLinkOnTheWay(std::string const& path) {
  bool planted = false;
  walkLinks(
      path, [&](std::string const& name, struct stat const& info, int error) {
        if (error != 0 || !S_ISLNK(info.st_mode)) return false;
        uid_t directory_owner;
        planted = sharedDirectoryOwner(&directory_owner, directoryOf(name)) &&
                  plantedFile(info.st_uid, directory_owner);
        return !planted;
      });
  return planted;
}

std::string directoryHolding(char const* name) {
  char* const resolved = realpath(name, nullptr);
  std::string const path = resolved != nullptr ? resolved : name;
  std::free(resolved);
  return directoryOf(path);
}

int openInSharedDirectory(Status* status, char const* name, uid_t owner) {
  struct stat st;
  if (stat(name, &st) == 0 && plantedFile(st.st_uid, owner)) {
    *status = plantedError(name);
    return -1;
  }
  int const flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(name, flags);
  if (fd < 0 && errno == ENOENT)
    fd = ::open(name, flags | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    *status = Status::Error(errno, name);
    return -1;
  }
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (plantedFile(st.st_uid, owner)) {
    close(fd);
    *status = plantedError(name);
    return -1;
  } else if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    error = errno;
  } else {
    int const now = fcntl(fd, F_GETFL);
    if (now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error != 0) {
    close(fd);
    *status = Status::Error(error, name);
    return -1;
  }
  return fd;
}

}  // namespace acesso
