// SPDX-License-Identifier: MIT
// ReplacingFile's system calls on POSIX systems: stat, lstat and readlink to
// follow the links, faccessat for the right to write, and openat with
// O_EXCL, fchown, the extended attributes' calls (on Linux), fchmod,
// renameat and unlinkat within a directory held open, so that the length of the
// directory's path does not matter; and a signal handler that removes the new
// file, by a name kept in a fixed buffer relative to that directory, and raises
// the signal again with its default action.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/last_error.h"
#include "port/replace_file_platform.h"

namespace acesso {

namespace {

// Every signal whose default action ends the process, where the system
// defines it. SIGPIPE is among them; the program ignores it from the start
// (prepareStandardStreams), so that a broken standard output is a failed
// write, and an ignored signal stays ignored. SIGKILL and SIGSTOP cannot be
// caught; SIGXFSZ is ignored for the whole run (prepareStandardStreams).
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,
    SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
    SIGALRM,   SIGTERM, SIGXCPU, SIGSYS,  SIGPROF, SIGVTALRM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#elif defined(SIGIO)
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
constexpr int kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// Set before the handlers are installed and read only by them: the handler
// itself may do nothing that is not async-signal-safe.
char g_cleanup_name[256];
volatile sig_atomic_t g_cleanup_directory = -1;
volatile sig_atomic_t g_armed = 0;

struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount];
sigset_t g_held_mask;

sigset_t endingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kEndingSignals) sigaddset(&set, signo);
  return set;
}

extern "C" void removeAndReraise(int signo) {
  if (g_armed) unlinkat(g_cleanup_directory, g_cleanup_name, 0);
  g_armed = 0;
  // The signal stays blocked until this handler returns; it is then
  // delivered again with its default action, which ends the program. A
  // fault that the processor raised is taken again too, as the faulting
  // instruction runs again.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  raise(signo);
}

// From now on a signal that ends the program removes name within the
// directory, then ends the program as it would have done (see
// createExclusive). False when name is too long to keep; nothing is armed
// then. Called while an InterruptsDeferred lives.
bool armInterruptCleanup(int directory, char const* name) {
  std::size_t const length = std::strlen(name);
  if (length >= sizeof g_cleanup_name) return false;
  std::memcpy(g_cleanup_name, name, length + 1);
  g_cleanup_directory = directory;
  g_armed = 1;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = removeAndReraise;
  action.sa_mask = endingSet();
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    g_installed[i] = false;
    if (sigaction(kEndingSignals[i], nullptr, &g_previous[i]) != 0) continue;
    // Only a signal at its default action ends the program: one that is
    // ignored, or that another part of the process handles (a fuzzer's
    // timer, a sanitizer's report of a fault), is left as it is.
    if ((g_previous[i].sa_flags & SA_SIGINFO) != 0 ||
        g_previous[i].sa_handler != SIG_DFL) {
      continue;
    }
    g_installed[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
  return true;
}

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// The directory part of path, with its last '/', or "" for a bare name.
std::string directoryOf(std::string const& path) {
  std::string::size_type const slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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
    if (!S_ISLNK(end->st_mode) || !readLink(&text, target->path) ||
        text.empty()) {
      break;
    }
    target->path = text[0] == '/' ? text : directoryOf(target->path) + text;
  }
  target->kind = ReplaceTarget::kOther;
}

// The owner of path's directory (dir, or "." for "") when that directory is
// world-writable and sticky, as /tmp is: anyone may put a file there under
// any name that is free. False for any other directory.
bool sharedDirectoryOwner(uid_t* owner, std::string const& dir) {
  struct stat st;
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      (st.st_mode & S_ISVTX) == 0 || (st.st_mode & S_IWOTH) == 0) {
    return false;
  }
  *owner = st.st_uid;
  return true;
}

// Whether a file of file_owner's, in a shared directory of directory_owner's,
// may have been put there by another user for this run to write into: it
// is neither the user's nor the directory's owner's. Root is no exception:
// it is whom such a file would most fool.
bool plantedFile(uid_t file_owner, uid_t directory_owner) {
  return file_owner != geteuid() && file_owner != directory_owner;
}

Status plantedError(std::string const& name, char const* what = "file") {
  return Status::Error(EACCES, name,
                       std::string("another user's ") + what +
                           " in a world-writable sticky directory");
}

// Whether a symbolic link on the way from name to the file that it leads to
// lies in a shared directory and is neither the user's nor the directory's
// owner's: another user may have put it there to turn the records, or the
// new file, onto a file of the user's elsewhere. Linux refuses to follow
// such links where fs.protected_symlinks is on; this holds without it.
bool plantedLinkOnTheWay(std::string path) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st;
    std::string text;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    uid_t directory_owner;
    if (sharedDirectoryOwner(&directory_owner, directoryOf(path)) &&
        plantedFile(st.st_uid, directory_owner)) {
      return true;
    }
    if (!readLink(&text, path) || text.empty()) return false;
    path = text[0] == '/' ? text : directoryOf(path) + text;
  }
  return false;
}

// The directory of the file that name leads to, every link followed, with
// its last '/'; that of name itself where it leads to nothing yet.
std::string directoryHolding(char const* name) {
  char* const resolved = realpath(name, nullptr);
  std::string const path = resolved != nullptr ? resolved : name;
  std::free(resolved);
  return directoryOf(path);
}

#ifdef __linux__
// The access list that the system keeps as an extended attribute; a new file
// may get one from its directory's default list.
constexpr char kAccessList[] = "system.posix_acl_access";

// Fills *bytes with what get(data, size) gives, growing it while the system
// says that it does not fit (ERANGE); the system keeps names and values to
// 64 KiB each. The size, or -1 with errno.
template <class Get>
ssize_t readGrowing(std::vector<char>* bytes, Get get) {
  for (;;) {
    ssize_t const size = get(nullptr, 0);
    if (size <= 0) return size;
    bytes->resize(static_cast<std::size_t>(size));
    ssize_t const n = get(bytes->data(), bytes->size());
    if (n >= 0 || errno != ERANGE) return n;
  }
}

bool isNoAttributeError(int error) {
  return error == ENODATA || error == ENOTSUP || error == ENOSYS;
}

// Gives fd, the new file, every extended attribute of the file at path but
// those that vouch for the old file's bytes (security.ima, security.evm),
// which the system makes anew for the new ones, and takes away an access
// list that fd got from its directory where the old file has none. An
// attribute that cannot be given is no failure where fd already holds it as
// it is (a security label that the system gave it); any other is, since
// the file would then not be what the old one is: an access list or a
// security label not carried could let more users read the records.
// Gives an access list's entry for the owning group the rights of its entry
// for others, for a new file whose group is not the old one's: that group's
// members had only those rights before. The list is as the system keeps it,
// a 4-byte version and then 8-byte entries of a tag and rights (16 bits
// each) and an id (32 bits), little-endian; without an entry for others
// the group gets none.
void narrowGroupEntry(std::vector<char>* list, std::size_t length) {
  constexpr unsigned kGroupObject = 0x04;
  constexpr unsigned kOthers = 0x20;
  auto at16 = [list](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>((*list)[at])) |
           static_cast<unsigned>(static_cast<unsigned char>((*list)[at + 1]))
               << 8;
  };
  unsigned others = 0;
  for (std::size_t at = 4; at + 8 <= length; at += 8) {
    if (at16(at) == kOthers) others = at16(at + 2);
  }
  for (std::size_t at = 4; at + 8 <= length; at += 8) {
    if (at16(at) != kGroupObject) continue;
    (*list)[at + 2] = static_cast<char>(others & 0xff);
    (*list)[at + 3] = static_cast<char>(others >> 8);
  }
}

// Whether fd holds an access list.
bool hasAccessList(int fd) {
  return fgetxattr(fd, kAccessList, nullptr, 0) > 0;
}

Status carryAttributes(int fd, ReplaceTarget const& target, bool group_kept) {
  char const* const path = target.path.c_str();
  std::vector<char> names;
  ssize_t const listed = readGrowing(&names, [&](char* data, std::size_t size) {
    return listxattr(path, data, size);
  });
  if (listed < 0) {
    // A file system without them has none to carry.
    if (errno == ENOTSUP || errno == ENOSYS) return Status();
    return Status::Error(errno, target.name,
                         "cannot read its extended attributes");
  }
  bool has_access_list = false;
  std::vector<char> value;
  std::vector<char> held;
  for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
    char const* const name = names.data() + at;
    at += std::strlen(name) + 1;
    if (std::strcmp(name, "security.ima") == 0 ||
        std::strcmp(name, "security.evm") == 0) {
      continue;
    }
    ssize_t const size = readGrowing(&value, [&](char* data, std::size_t n) {
      return getxattr(path, name, data, n);
    });
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return Status::Error(
          errno, target.name,
          std::string("cannot read extended attribute ") + name);
    }
    std::size_t const length = static_cast<std::size_t>(size);
    if (std::strcmp(name, kAccessList) == 0) {
      has_access_list = true;
      if (!group_kept) narrowGroupEntry(&value, length);
    }
    if (fsetxattr(fd, name, value.data(), length, 0) == 0) continue;
    int const error = errno;
    ssize_t const there = readGrowing(&held, [&](char* data, std::size_t n) {
      return fgetxattr(fd, name, data, n);
    });
    if (there == size &&
        (length == 0 || std::memcmp(held.data(), value.data(), length) == 0)) {
      continue;
    }
    return Status::Error(error, target.name,
                         std::string("cannot carry extended attribute ") +
                             name + " to the new file");
  }
  if (!has_access_list && fremovexattr(fd, kAccessList) != 0 &&
      !isNoAttributeError(errno)) {
    return Status::Error(errno, target.name,
                         "cannot take the directory's access list from the "
                         "new file");
  }
  return Status();
}
#else
// No extended attributes are carried on this system.
Status carryAttributes(int, ReplaceTarget const&, bool) { return Status(); }

bool hasAccessList(int) { return false; }
#endif

}  // namespace

ReplaceTarget findReplaceTarget(char const* name) {
  ReplaceTarget target;
  target.name = name;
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

Status checkWritable(ReplaceTarget const& target) {
  // The system's own verdict for the effective user, permission bits and
  // access lists alike, without opening the file: an open for writing could
  // block on a lease or wake those who watch the file, and changes nothing
  // that this check does not tell.
  if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0) {
    return Status();
  }
  int const error = errno;
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY
             ? Status::Error(error, target.name)
             : Status();
}

Status checkNotPlanted(ReplaceTarget const& target) {
  if (plantedLinkOnTheWay(target.name))
    return plantedError(target.name, "link");
  uid_t directory_owner;
  if (target.kind == ReplaceTarget::kRegular &&
      sharedDirectoryOwner(&directory_owner, target.directory) &&
      plantedFile(static_cast<uid_t>(target.owner), directory_owner)) {
    return plantedError(target.name);
  }
  return Status();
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

Status openDirectory(int* directory, ReplaceTarget const& target) {
  std::string const path =
      target.directory.empty() ? std::string(".") : target.directory;
#ifdef O_PATH
  int const flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  int const flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  *directory = ::open(path.c_str(), flags);
  return *directory >= 0 ? Status() : Status::Error(errno, target.name);
}

void closeDirectory(int directory) {
  if (directory >= 0) close(directory);
}

Status createExclusive(std::FILE** file, int directory,
                       ReplaceTarget const& target, std::string const& name) {
  *file = nullptr;
  bool const replacing = target.kind == ReplaceTarget::kRegular;
  // A replacing file is readable by its owner alone until it has the old
  // file's owner and bits; a new one gets what the umask leaves, as fopen
  // gives. It is open for reading too, for the listing.
  int const fd = openat(directory, name.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                        replacing ? 0600 : 0666);
  if (fd < 0) return Status::Error(errno, target.name);
  if (replacing) {
    // Root gives both; another user the group, where he belongs to it. A
    // file system without owners or bits keeps what it gives.
    uid_t const owner = static_cast<uid_t>(target.owner);
    gid_t const group = static_cast<gid_t>(target.group);
    if (fchown(fd, owner, group) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), group) != 0) {
    }
    // A group that cannot be given leaves the file in the user's own, whose
    // members may not have been the old group's: they get what others had.
    struct stat given;
    bool const group_kept =
        fstat(fd, &given) == 0 && static_cast<gid_t>(given.st_gid) == group;
    // The attributes come after the owner, whose change may clear some of
    // them, and before the bits: with an access list, the group bits that
    // the old file shows are the list's mask, which fchmod then sets as the
    // new list's mask, not as the owning group's right. Until then the file
    // is its owner's alone.
    Status const carried = carryAttributes(fd, target, group_kept);
    if (!carried.ok()) {
      close(fd);
      unlinkat(directory, name.c_str(), 0);
      return carried;
    }
    mode_t bits = static_cast<mode_t>(target.mode & 0777);
    // With an access list the group bits are its mask, which limits the
    // named users too; the group's own entry is narrowed instead.
    if (!group_kept && !hasAccessList(fd)) {
      bits = static_cast<mode_t>((bits & 0707u) | ((bits & 07u) << 3));
    }
    if (fchmod(fd, bits) != 0) {
    }
  }
  std::FILE* const stream = fdopen(fd, "wb");
  if (stream == nullptr) {
    int const error = lastError();
    close(fd);
    unlinkat(directory, name.c_str(), 0);
    return Status::Error(error, target.name);
  }
  if (!armInterruptCleanup(directory, name.c_str())) {
    std::fclose(stream);
    unlinkat(directory, name.c_str(), 0);
    return Status::Error(ENAMETOOLONG, target.name);
  }
  *file = stream;
  return Status();
}

bool isNoCreateError(Status const& status) {
  // A step after the creation (an attribute not carried) is no refusal to
  // create.
  if (!status.what().empty()) return false;
  int const error = status.code();
  return error == EACCES || error == EPERM || error == EROFS;
}

Status renameOver(int directory, ReplaceTarget const& target,
                  std::string const& name) {
  return renameat(directory, name.c_str(), directory, target.base.c_str()) == 0
             ? Status()
             : Status::Error(errno, target.name);
}

void removeFile(int directory, ReplaceTarget const&, std::string const& name) {
  unlinkat(directory, name.c_str(), 0);
}

namespace {

// Opens name for writing in a world-writable sticky directory of owner's:
// a file that another user may have put there (plantedFile) is not opened
// for writing at all when it is there beforehand, and is closed unwritten
// when it takes the name meanwhile. The open never waits: a FIFO without a
// reader fails (ENXIO) instead, one with a reader is then written as any
// other. A regular file is emptied only once it is known to be no such
// file. The descriptor, or -1 with *status set.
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

}  // namespace

Status openInPlace(std::FILE** file, char const* name) {
  *file = nullptr;
  uid_t owner;
  int fd;
  if (sharedDirectoryOwner(&owner, directoryHolding(name))) {
    Status status;
    fd = openInSharedDirectory(&status, name, owner);
    if (fd < 0) return status;
  } else {
    // No O_CREAT for a name that is there: a sticky directory may refuse to
    // create anew a file that it lets be written.
    fd = ::open(name, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY,
                  0666);
    }
    if (fd < 0) return Status::Error(errno, name);
  }
  *file = fdopen(fd, "wb");
  if (*file == nullptr) {
    int const error = lastError();
    close(fd);
    return Status::Error(error, name);
  }
  return Status();
}

InterruptsDeferred::InterruptsDeferred() {
  sigset_t const set = endingSet();
  pthread_sigmask(SIG_BLOCK, &set, &g_held_mask);
}

InterruptsDeferred::~InterruptsDeferred() {
  pthread_sigmask(SIG_SETMASK, &g_held_mask, nullptr);
}

void disarmInterruptCleanup() {
  for (int i = 0; i < kSignalCount; ++i) {
    // An action that another part of the program has put in the handler's
    // place since (the mapped reads' SIGBUS guard) stays.
    struct sigaction now;
    if (g_installed[i] && sigaction(kEndingSignals[i], nullptr, &now) == 0 &&
        now.sa_handler == removeAndReraise) {
      sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    }
    g_installed[i] = false;
  }
  g_armed = 0;
}

int keepForReading(std::FILE* file) {
  return fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
}

void closeDescriptor(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}

}  // namespace acesso
