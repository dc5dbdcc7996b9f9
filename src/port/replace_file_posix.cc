// ReplacingFile's system calls on POSIX systems: stat, lstat and readlink to
// follow the links, faccessat for the right to write, and openat with
// O_EXCL, fchown, fchmod, renameat and unlinkat within a directory held
// open, so that the length of the directory's path does not matter.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "port/interrupt_cleanup.h"
#include "port/last_error.h"
#include "port/replace_file_platform.h"

namespace acesso {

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

// Follows the links from target->path, by their text, and sets kind to
// what is at the end.
void followLinks(ReplaceTarget* target, struct stat* end) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (lstat(target->path.c_str(), end) != 0) {
      // A name that is not there yet is made; any other failure is left to
      // the open in place to report.
      target->kind =
          errno == ENOENT ? ReplaceTarget::kMissing : ReplaceTarget::kOther;
      return;
    }
    if (S_ISREG(end->st_mode)) {
      target->kind = ReplaceTarget::kRegular;
      return;
    }
    std::string text;
    if (!S_ISLNK(end->st_mode) || !readLink(target->path, &text) ||
        text.empty()) {
      break;
    }
    target->path = text[0] == '/' ? text : directoryOf(target->path) + text;
  }
  target->kind = ReplaceTarget::kOther;
}

}  // namespace

ReplaceTarget findReplaceTarget(char const* name) {
  ReplaceTarget target;
  target.path = name;
  // What the name leads to as an open would find it. The links' text is
  // followed only to name the file that is there: the links that the
  // system makes up (/dev/fd/N, /proc/self/fd/N) may read as "pipe:[N]" or
  // name a file that has been removed, and are then written in place.
  struct stat opened;
  bool const there = stat(name, &opened) == 0;
  int const missing_error = there ? 0 : errno;
  if (there && !S_ISREG(opened.st_mode)) return target;  // kOther
  struct stat end;
  followLinks(&target, &end);
  bool const agrees =
      target.kind == ReplaceTarget::kRegular
          ? there && end.st_dev == opened.st_dev && end.st_ino == opened.st_ino
          : target.kind != ReplaceTarget::kMissing || missing_error == ENOENT;
  if (!agrees) {
    target.kind = ReplaceTarget::kOther;
    target.path = name;
    return target;
  }
  target.directory = directoryOf(target.path);
  target.base = target.path.substr(target.directory.size());
  if (target.base.empty()) target.kind = ReplaceTarget::kOther;
  if (target.kind == ReplaceTarget::kRegular) {
    target.mode = static_cast<unsigned>(end.st_mode & 07777);
    target.owner = static_cast<long long>(end.st_uid);
    target.group = static_cast<long long>(end.st_gid);
  }
  return target;
}

int checkWritable(ReplaceTarget const& target) {
  // The system's own verdict for the effective user, permission bits and
  // access lists alike, without opening the file: an open for writing could
  // block on a lease or wake those who watch the file, and changes nothing
  // that this check does not tell.
  if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0) return 0;
  int const error = errno;
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY
             ? error
             : 0;
}

bool renameRefused(ReplaceTarget const& target) {
  std::string const directory =
      target.directory.empty() ? std::string(".") : target.directory;
  struct stat st;
  if (stat(directory.c_str(), &st) != 0 || (st.st_mode & S_ISVTX) == 0) {
    return false;
  }
  uid_t const user = geteuid();
  return user != 0 && static_cast<long long>(user) != target.owner &&
         user != st.st_uid;
}

int openDirectory(ReplaceTarget const& target, int* error) {
  std::string const directory =
      target.directory.empty() ? std::string(".") : target.directory;
#ifdef O_PATH
  int const flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  int const flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  int const fd = ::open(directory.c_str(), flags);
  if (fd < 0) *error = errno;
  return fd;
}

void closeDirectory(int directory) {
  if (directory >= 0) close(directory);
}

std::FILE* createExclusive(int directory, ReplaceTarget const& target,
                           std::string const& name, int* error) {
  bool const replacing = target.kind == ReplaceTarget::kRegular;
  // A replacing file is readable by its owner alone until it has the old
  // file's owner and bits; a new one gets what the umask leaves, as fopen
  // gives. It is open for reading too, for the listing.
  int const fd = openat(directory, name.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                        replacing ? 0600 : 0666);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  if (replacing) {
    // Root gives both; another user the group, where he belongs to it. A
    // file system without owners or bits keeps what it gives.
    uid_t const owner = static_cast<uid_t>(target.owner);
    gid_t const group = static_cast<gid_t>(target.group);
    if (fchown(fd, owner, group) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), group) != 0) {
    }
    if (fchmod(fd, static_cast<mode_t>(target.mode & 0777)) != 0) {
    }
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    *error = lastError();
    close(fd);
    unlinkat(directory, name.c_str(), 0);
    return nullptr;
  }
  if (!armInterruptCleanup(directory, name.c_str())) {
    std::fclose(file);
    unlinkat(directory, name.c_str(), 0);
    *error = ENAMETOOLONG;
    return nullptr;
  }
  return file;
}

bool isNoCreateError(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

int renameOver(int directory, ReplaceTarget const& target,
               std::string const& name) {
  return renameat(directory, name.c_str(), directory, target.base.c_str()) == 0
             ? 0
             : errno;
}

void removeFile(int directory, ReplaceTarget const&, std::string const& name) {
  unlinkat(directory, name.c_str(), 0);
}

std::FILE* openInPlace(char const* name, int* error) {
  // No O_CREAT for a name that is there: a sticky directory may refuse to
  // create anew a file that it lets be written.
  int fd = ::open(name, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) {
    fd =
        ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  }
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    *error = lastError();
    close(fd);
  }
  return file;
}

int keepForReading(std::FILE* file) {
  return fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
}

void closeDescriptor(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}

}  // namespace acesso
