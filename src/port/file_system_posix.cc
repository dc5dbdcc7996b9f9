// SPDX-License-Identifier: MIT
// The file system on POSIX systems: descriptors read with read and pread,
// written with write, waited on with poll, mapped with mmap, and told apart
// by device and inode. A replacement follows the links with lstat and
// readlink, asks faccessat for the right to write, and creates, renames and
// removes with openat (O_EXCL), renameat and unlinkat within a directory
// held open, so that the length of the directory's path does not matter;
// the new file gets its owner with fchown, its extended attributes (on
// Linux) and its bits with fchmod. One owner (Signals) keeps every signal
// handler: the new file's removal by name in a fixed buffer, relative to
// that directory, and the mapping's SIGBUS guard.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "port/console_platform.h"
#include "port/file_system.h"
#include "port/process.h"

namespace acesso {

namespace {

// Every signal whose default action ends the process, where the system
// defines it. SIGPIPE is among them; the program ignores it from the start
// (Signals::ignoreWriteSignals), so that a broken standard output is a
// failed write, and an ignored signal stays ignored. SIGKILL and SIGSTOP
// cannot be caught; SIGXFSZ is ignored for the whole run.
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

// What the owner knows of each signal: the action that it had before the
// owner's handler took it over, whether that handler is installed, and
// whether the signal removes the new file. Read by the handler, which does
// nothing that is not async-signal-safe.
struct sigaction g_before[kSignalCount];
bool g_installed[kSignalCount];
volatile sig_atomic_t g_removes[kSignalCount];

// The new file's removal: its name in a fixed buffer, set before the
// handlers are installed, relative to the directory held open.
char g_removal_name[256];
volatile sig_atomic_t g_removal_directory = -1;
volatile sig_atomic_t g_removal_armed = 0;

// The mapping's guard: how many mappings hold it, and where a fault inside
// a guarded read returns to (set only while that thread reads a mapping).
std::atomic<int> g_bus_holds{0};
thread_local sigjmp_buf* g_recovery = nullptr;

sigset_t g_held_mask;

sigset_t endingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kEndingSignals) sigaddset(&set, signo);
  return set;
}

int indexOf(int signo) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kEndingSignals[i] == signo) return i;
  }
  return -1;
}

bool atDefault(struct sigaction const& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

bool ignored(struct sigaction const& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void removeNewFile() {
  if (g_removal_armed) unlinkat(g_removal_directory, g_removal_name, 0);
  g_removal_armed = 0;
}

// Ends the program as signo at its default action does. The signal stays
// blocked until the handler returns; it is then delivered again with that
// action. A fault that the processor raised is taken again too, as the
// faulting instruction runs again.
void endAsDefault(int signo) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  raise(signo);
}

// The one handler. A bus error is the mapping's guard's first: a fault in
// a guarded read returns to its recovery point. Every other signal that
// removes the new file removes it and ends the program.
extern "C" void onSignal(int signo, siginfo_t* info, void*) {
  int const i = indexOf(signo);
  if (signo == SIGBUS && g_bus_holds > 0) {
    bool const fault = info != nullptr && info->si_code > 0;
    if (fault && g_recovery != nullptr) siglongjmp(*g_recovery, 1);
    if (i >= 0 && g_removes[i]) {
      removeNewFile();
      if (fault) {
        // Returning runs the faulting instruction again, which then takes
        // the fault under the default action.
        sigaction(signo, &g_before[i], nullptr);
        return;
      }
      endAsDefault(signo);
      return;
    }
    if (fault) {
      // A fault outside a guarded read: the earlier action is put back and
      // takes the fault again.
      sigaction(signo, &g_before[i], nullptr);
      return;
    }
    // Sent by a process, not a fault: it gets the earlier action, as it
    // would without the guard. An ignored one stays ignored; otherwise it is
    // raised again under the earlier action, which ends the process unless
    // that is a handler that returns, and then the guard is put back.
    if (ignored(g_before[i])) return;
    int const saved_errno = errno;
    struct sigaction guard;
    sigaction(signo, &g_before[i], &guard);
    raise(signo);
    sigaction(signo, &guard, nullptr);
    errno = saved_errno;
    return;
  }
  removeNewFile();
  endAsDefault(signo);
}

// Installs the owner's handler for kEndingSignals[i] where some cleanup
// wants it, and puts the earlier action back where none does.
void installFor(int i) {
  int const signo = kEndingSignals[i];
  bool const guard = signo == SIGBUS && g_bus_holds > 0;
  bool const wanted = guard || g_removes[i];
  if (!wanted) {
    if (g_installed[i]) sigaction(signo, &g_before[i], nullptr);
    g_installed[i] = false;
    return;
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = onSignal;
  if (guard) {
    // The signal stays unblocked while the handler runs, as the jump out of
    // it restores no signal mask.
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESTART;
  } else {
    action.sa_mask = endingSet();
    action.sa_flags = SA_SIGINFO | SA_RESTART;
  }
  struct sigaction previous;
  if (sigaction(signo, &action, &previous) != 0) return;
  if (!g_installed[i]) g_before[i] = previous;
  g_installed[i] = true;
}

}  // namespace

void Signals::ignoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void Signals::endAsBrokenPipe() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &pipe_signal, nullptr);
  std::raise(SIGPIPE);
}

bool Signals::armRemoval(int directory, std::string const& name) {
  if (name.size() >= sizeof g_removal_name) return false;
  std::memcpy(g_removal_name, name.c_str(), name.size() + 1);
  g_removal_directory = directory;
  g_removal_armed = 1;
  for (int i = 0; i < kSignalCount; ++i) {
    // Only a signal at its default action ends the program: one that is
    // ignored, or that another part of the process handles, is left as it
    // is. The guard's signal is judged by what it had before the guard.
    struct sigaction now;
    if (g_installed[i]) {
      now = g_before[i];
    } else if (sigaction(kEndingSignals[i], nullptr, &now) != 0) {
      continue;
    }
    g_removes[i] = atDefault(now) ? 1 : 0;
    installFor(i);
  }
  return true;
}

void Signals::disarmRemoval() {
  g_removal_armed = 0;
  for (int i = 0; i < kSignalCount; ++i) {
    g_removes[i] = 0;
    installFor(i);
  }
}

Signals::RemovalDeferred::RemovalDeferred() {
  sigset_t const set = endingSet();
  pthread_sigmask(SIG_BLOCK, &set, &g_held_mask);
}

Signals::RemovalDeferred::~RemovalDeferred() {
  pthread_sigmask(SIG_SETMASK, &g_held_mask, nullptr);
}

void Signals::holdBusGuard() {
  if (g_bus_holds++ > 0) return;
  int const i = indexOf(SIGBUS);
  if (i >= 0) installFor(i);
}

void Signals::releaseBusGuard() {
  if (--g_bus_holds > 0) return;
  int const i = indexOf(SIGBUS);
  if (i >= 0) installFor(i);
}

bool Signals::guarded(void (*fn)(void*), void* context) {
  sigjmp_buf recovery;
  // The mask is not saved here, which would cost a system call on every
  // call; the rare jump back unblocks the signal itself instead.
  if (sigsetjmp(recovery, 0) != 0) {
    g_recovery = nullptr;
    sigset_t bus;
    sigemptyset(&bus);
    sigaddset(&bus, SIGBUS);
    pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
    return false;
  }
  g_recovery = &recovery;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  fn(context);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_recovery = nullptr;
  return true;
}

namespace {

// Gives back to the system the blocks' memory kept for the next block
// (LargeMemory, below).
void dropKeptMemory();

FileKind kindOf(struct stat const& info, int fd) {
  if (S_ISREG(info.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(info.st_mode)) return FileKind::kDirectory;
  if (S_ISFIFO(info.st_mode)) return FileKind::kFifo;
  if (S_ISSOCK(info.st_mode)) return FileKind::kSocket;
  if (S_ISCHR(info.st_mode)) {
    return isatty(fd) ? FileKind::kTerminal : FileKind::kDevice;
  }
  if (S_ISBLK(info.st_mode)) return FileKind::kDevice;
  return FileKind::kOther;
}

FileIdentity identityOf(struct stat const& info) {
  FileIdentity id;
  id.known = true;
  id.device = static_cast<std::uint64_t>(info.st_dev);
  id.node = static_cast<std::uint64_t>(info.st_ino);
  return id;
}

// Whether a read of fd could now wait: nothing to read at this moment. A
// regular file always polls ready; so does the end of a pipe.
bool nothingToRead(int fd) {
  struct pollfd ready;
  ready.fd = fd;
  ready.events = POLLIN;
  ready.revents = 0;
  int n;
  do {
    n = ::poll(&ready, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n == 0;
}

// Opens path to read without waiting for a FIFO's writer, and clears
// O_NONBLOCK at once, so that every read after it waits as usual. The
// descriptor, or -1 with errno set.
int openWithoutWaiting(char const* path) {
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int const flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    int const reason = errno;
    ::close(fd);
    errno = reason;
    return -1;
  }
  return fd;
}

// What an open file tells, taken once when it is opened.
class PosixFile {
 public:
  PosixFile(int fd, std::string name, bool owned)
      : fd_(fd), name_(std::move(name)), owned_(owned) {
    struct stat info;
    if (::fstat(fd_, &info) == 0) {
      kind_ = kindOf(info, fd_);
      identity_ = identityOf(info);
    }
  }
  ~PosixFile() { (void)closeFd(); }

  // Takes fd, opened after the object was made.
  void adopt(int fd) {
    fd_ = fd;
    struct stat info;
    if (::fstat(fd_, &info) == 0) {
      kind_ = kindOf(info, fd_);
      identity_ = identityOf(info);
    }
  }
  PosixFile(PosixFile const&) = delete;
  PosixFile& operator=(PosixFile const&) = delete;

  // The system's errno value for a failed close, or 0.
  int closeFd() {
    int error = 0;
    if (fd_ >= 0 && owned_ && ::close(fd_) != 0) error = errno;
    fd_ = -1;
    return error;
  }

  int fd_;
  std::string const name_;
  bool const owned_;
  FileKind kind_ = FileKind::kOther;
  FileIdentity identity_;
};

class PosixReadableFile final : public ReadableFile {
 public:
  PosixReadableFile(int fd, std::string name, bool owned)
      : file_(fd, std::move(name), owned) {}

  std::string const& name() const override { return file_.name_; }
  FileKind kind() const override { return file_.kind_; }
  FileIdentity identity() const override { return file_.identity_; }
  int fd() const { return file_.fd_; }

  Status read(void* at, std::size_t n, std::size_t* got) override {
    *got = 0;
    for (;;) {
      ssize_t const count = ::read(file_.fd_, at, n);
      if (count >= 0) {
        *got = static_cast<std::size_t>(count);
        return Status();
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return Status::Error(errno, file_.name_);
      }
      // Set not to wait by whoever shares it: waited on here.
      waitForDescriptor(file_.fd_, POLLIN);
    }
  }

  Status readAt(std::uint64_t offset, void* at, std::size_t n,
                std::size_t* got) override {
    *got = 0;
    unsigned char* const to = static_cast<unsigned char*>(at);
    while (*got < n) {
      ssize_t const count = ::pread(file_.fd_, to + *got, n - *got,
                                    static_cast<off_t>(offset + *got));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return Status::Error(errno, file_.name_);
      if (count == 0) break;
      *got += static_cast<std::size_t>(count);
    }
    return Status();
  }

  Status size(std::uint64_t* size) override {
    struct stat info;
    if (::fstat(file_.fd_, &info) != 0) {
      return Status::Error(errno, file_.name_);
    }
    *size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return Status();
  }

  bool readMayWait() override {
    if (file_.kind_ == FileKind::kRegular ||
        file_.kind_ == FileKind::kDirectory) {
      return false;
    }
    return nothingToRead(file_.fd_);
  }

  // A read of a FIFO that no writer has had open yet ends at once, as if the
  // file were over; poll() reports a FIFO opened without waiting only once
  // a writer has written or gone.
  void waitForWriter() override {
    if (file_.kind_ == FileKind::kFifo) waitForDescriptor(file_.fd_, POLLIN);
  }

 private:
  PosixFile file_;
};

class PosixWritableFile final : public WritableFile {
 public:
  // fd may be -1 until adopt() gives the file.
  PosixWritableFile(int fd, std::string name)
      : file_(fd, std::move(name), true) {}

  void adopt(int fd) { file_.adopt(fd); }

  std::string const& name() const override { return file_.name_; }
  FileKind kind() const override { return file_.kind_; }
  FileIdentity identity() const override { return file_.identity_; }

  Status write(void const* data, std::size_t n) override {
    char const* at = static_cast<char const*>(data);
    while (n > 0) {
      ssize_t const count = ::write(file_.fd_, at, n);
      if (count > 0) {
        at += count;
        n -= static_cast<std::size_t>(count);
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      // A file set not to wait (O_NONBLOCK) that is full is waited on.
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        waitForDescriptor(file_.fd_, POLLOUT);
        continue;
      }
      return Status::Error(count < 0 ? errno : EIO, file_.name_);
    }
    return Status();
  }

  Status reserve(std::size_t n, SpaceReservation how) override {
#if defined(__linux__)
    if (how == SpaceReservation::kNone || n == 0 ||
        file_.kind_ != FileKind::kRegular) {
      return Status();
    }
    off_t const at = ::lseek(file_.fd_, 0, SEEK_CUR);
    if (at < 0) return Status::Error(errno, file_.name_);
    int const mode =
        how == SpaceReservation::kKeepSize ? FALLOC_FL_KEEP_SIZE : 0;
    if (::fallocate(file_.fd_, mode, at, static_cast<off_t>(n)) != 0) {
      return Status::Error(errno, file_.name_);
    }
#else
    (void)n;
    (void)how;
#endif
    return Status();
  }

  Status sync() override {
    return ::fsync(file_.fd_) == 0 ? Status()
                                   : Status::Error(errno, file_.name_);
  }

  Status close() override {
    int const error = file_.closeFd();
    return error == 0 ? Status() : Status::Error(error, file_.name_);
  }

  Status keepForReading(std::unique_ptr<ReadableFile>* file) override {
    file->reset();
    int const fd = ::fcntl(file_.fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return Status::Error(errno, file_.name_);
    *file = std::make_unique<PosixReadableFile>(fd, file_.name_, true);
    return Status();
  }

 private:
  PosixFile file_;
};

// One read's copy, for Signals::guarded.
struct Copy {
  unsigned char* dst;
  unsigned char const* src;
  std::size_t n;
};

void copyBytes(void* context) {
  Copy const& copy = *static_cast<Copy const*>(context);
  std::memcpy(copy.dst, copy.src, copy.n);
}

// mmap of the whole file, its descriptor held for the size taken afresh.
// A FIFO or a socket maps as an empty file, with nothing mapped.
class PosixMapping final : public FileMapping {
 public:
  PosixMapping(int fd, void* base, std::size_t length)
      : FileMapping(static_cast<unsigned char const*>(base), length),
        fd_(fd),
        base_(base),
        length_(length) {
    if (base_ != nullptr) Signals::holdBusGuard();
  }
  ~PosixMapping() override {
    if (base_ != nullptr) {
      ::munmap(base_, length_);
      Signals::releaseBusGuard();
    }
    ::close(fd_);
  }

  bool read(unsigned char* dst, std::uint64_t offset, std::size_t n) override {
    Copy copy{dst, bytes() + offset, n};
    return Signals::guarded(copyBytes, &copy);
  }

  bool guarded(void (*fn)(void*), void* context) override {
    return Signals::guarded(fn, context);
  }

  bool stillReaches(std::uint64_t end) override {
    struct stat info;
    if (::fstat(fd_, &info) == 0 && info.st_size >= 0) {
      seeSize(static_cast<std::uint64_t>(info.st_size));
    }
    return end <= size();
  }

 private:
  int const fd_;
  void* const base_;  // null for an empty file
  std::size_t const length_;
};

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

class PosixDirectory final : public Directory {
 public:
  explicit PosixDirectory(int fd) : fd_(fd) {}
  ~PosixDirectory() override { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int const fd_;
};

int directoryFd(Directory& directory) {
  return static_cast<PosixDirectory&>(directory).fd();
}

class PosixFileSystem final : public FileSystem {
 public:
  Status openToRead(char const* path, std::string const& name,
                    std::unique_ptr<ReadableFile>* file) override {
    file->reset();
    int const fd = openWithoutWaiting(path);
    if (fd < 0) return Status::Error(errno, name);
    *file = std::make_unique<PosixReadableFile>(fd, name, true);
    return Status();
  }

  Status openStandardInput(std::string const& name,
                           std::unique_ptr<ReadableFile>* file) override {
    *file = std::make_unique<PosixReadableFile>(STDIN_FILENO, name, false);
    return Status();
  }

  Status map(ReadableFile& file,
             std::unique_ptr<FileMapping>* mapping) override {
    mapping->reset();
    // Only a file that this file system opened has a descriptor to map.
    auto* const opened = dynamic_cast<PosixReadableFile*>(&file);
    if (opened == nullptr) return Status::Error(EBADF, file.name());
    // The mapping holds a descriptor of its own, for the size taken
    // afresh, so that the file may close first.
    int const fd = ::fcntl(opened->fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return Status::Error(errno, file.name());
    struct stat info;
    int error = 0;
    if (::fstat(fd, &info) != 0) {
      error = errno;
    } else if (S_ISDIR(info.st_mode)) {
      error = EISDIR;
    }
    if (error != 0) {
      ::close(fd);
      return Status::Error(error, file.name());
    }
    // A FIFO or a socket gives no bytes by position: it maps as empty, and
    // its reader never waits on it.
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
      *mapping = std::make_unique<PosixMapping>(fd, nullptr, 0);
      return Status();
    }
#ifdef ACESSO_NO_MAPPING
    // A build that reads every file without a mapping.
    bool const mappable = false;
#else
    bool const mappable =
        info.st_size >= 0 && static_cast<std::uint64_t>(info.st_size) <=
                                 std::numeric_limits<std::size_t>::max();
#endif
    void* base = nullptr;
    if (mappable && info.st_size > 0) {
      base = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                    MAP_SHARED, fd, 0);
      if (base == MAP_FAILED && errno == ENOMEM) {
        // The blocks' kept memory may hold the room that the mapping needs.
        dropKeptMemory();
        base = ::mmap(nullptr, static_cast<std::size_t>(info.st_size),
                      PROT_READ, MAP_SHARED, fd, 0);
      }
    }
    if (!mappable || base == MAP_FAILED) {
      // No mapping: the file is read with readAt instead.
      ::close(fd);
      return Status();
    }
    *mapping = std::make_unique<PosixMapping>(
        fd, base, static_cast<std::size_t>(info.st_size));
    return Status();
  }

  FileIdentity identify(char const* path) override {
    struct stat info;
    if (::stat(path, &info) != 0) return FileIdentity();
    return identityOf(info);
  }

  bool regularFileSize(char const* path, std::uint64_t* size) override {
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    *size = static_cast<std::uint64_t>(info.st_size);
    return true;
  }

  std::string resolvedName(char const* path) override {
    std::error_code failed;
    std::filesystem::path const resolved =
        std::filesystem::weakly_canonical(path, failed);
    return failed ? std::string() : resolved.string();
  }

  ReplaceTarget findReplaceTarget(char const* name) override {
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
            ? there && end.st_dev == opened.st_dev &&
                  end.st_ino == opened.st_ino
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

  Status checkWritable(ReplaceTarget const& target) override {
    // The system's own verdict for the effective user, permission bits and
    // access lists alike, without opening the file: an open for writing could
    // block on a lease or wake those who watch the file, and changes nothing
    // that this check does not tell.
    if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0) {
      return Status();
    }
    int const error = errno;
    return error == EACCES || error == EPERM || error == EROFS ||
                   error == ETXTBSY
               ? Status::Error(error, target.name)
               : Status();
  }

  Status checkNotPlanted(ReplaceTarget const& target) override {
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

  bool renameRefused(ReplaceTarget const& target) override {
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

  Status openDirectory(ReplaceTarget const& target,
                       std::unique_ptr<Directory>* directory) override {
    directory->reset();
    std::string const path =
        target.directory.empty() ? std::string(".") : target.directory;
#ifdef O_PATH
    int const flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    int const flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    int const fd = ::open(path.c_str(), flags);
    if (fd < 0) return Status::Error(errno, target.name);
    *directory = std::make_unique<PosixDirectory>(fd);
    return Status();
  }

  Status createExclusive(Directory& held, ReplaceTarget const& target,
                         std::string const& name,
                         std::unique_ptr<WritableFile>* file) override {
    file->reset();
    int const directory = directoryFd(held);
    // The file's object is made before the file, so that running out of
    // memory leaves nothing behind.
    auto made = std::make_unique<PosixWritableFile>(-1, target.name);
    Signals::RemovalDeferred deferred;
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
    if (!Signals::armRemoval(directory, name)) {
      close(fd);
      unlinkat(directory, name.c_str(), 0);
      return Status::Error(ENAMETOOLONG, target.name);
    }
    made->adopt(fd);
    *file = std::move(made);
    return Status();
  }

  bool isNoCreateError(Status const& status) override {
    // A step after the creation (an attribute not carried) is no refusal to
    // create.
    if (!status.what().empty()) return false;
    int const error = status.code();
    return error == EACCES || error == EPERM || error == EROFS;
  }

  Status renameOver(Directory& directory, ReplaceTarget const& target,
                    std::string const& name) override {
    if (renameat(directoryFd(directory), name.c_str(), directoryFd(directory),
                 target.base.c_str()) != 0) {
      return Status::Error(errno, target.name);
    }
    Signals::disarmRemoval();
    return Status();
  }

  void removeFile(Directory& directory, ReplaceTarget const&,
                  std::string const& name) override {
    unlinkat(directoryFd(directory), name.c_str(), 0);
    Signals::disarmRemoval();
  }

  Status openInPlace(char const* name,
                     std::unique_ptr<WritableFile>* file) override {
    file->reset();
    auto made = std::make_unique<PosixWritableFile>(-1, name);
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
    made->adopt(fd);
    *file = std::move(made);
    return Status();
  }
};

}  // namespace

FileSystem& FileSystem::system() {
  static PosixFileSystem* const file_system = new PosixFileSystem;
  return *file_system;
}

int availableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int const count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  long const online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

// LargeMemory: an anonymous mapping of its own for each piece. Where the system
// has transparent huge pages (Linux's MADV_HUGEPAGE), a piece of at least one
// huge page is rounded up to whole huge pages and placed on a huge page's
// boundary, and asked to be backed by them: a block's first fill then
// costs a fault per 2 MiB instead of one per 4 KiB. Where a huge page
// cannot be had, the system backs the piece with small pages as it would
// have anyway. A piece of whole huge pages that is given back is kept, its
// pages in place, for the next piece of the same size (the listing's
// blocks take the load's), so that no block's pages are faulted in and
// cleared twice in a run; the kept pieces go back to the system as soon
// as a piece of another size, or a mapping, needs the room. Built with
// AddressSanitizer, a piece is the heap's, whose ends the sanitizer guards.

#if defined(__SANITIZE_ADDRESS__)
#define ACESSO_HEAP_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ACESSO_HEAP_MEMORY 1
#endif
#endif

#if defined(ACESSO_HEAP_MEMORY)

namespace {

// The heap keeps no piece for the next.
void dropKeptMemory() {}

}  // namespace

bool LargeMemory::allocate(std::size_t size) {
  release();
  data_ = static_cast<char*>(std::malloc(size));
  if (data_ == nullptr) return false;
  size_ = size;
  return true;
}

void LargeMemory::release() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
}

#else

namespace {

#if defined(MADV_HUGEPAGE)
constexpr std::size_t kHugePage = std::size_t{2} << 20;
#endif

std::size_t roundUp(std::size_t size, std::size_t unit) {
  return (size + unit - 1) / unit * unit;
}

void* mapAnonymous(std::size_t size) {
  void* const at = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

#if defined(MADV_HUGEPAGE)
// size bytes, a multiple of kHugePage, on a huge page's boundary: a
// mapping one huge page larger, its ends cut off. Null when the address
// space has no room for the larger one.
void* mapOnHugePages(std::size_t size) {
  std::size_t const wide = size + kHugePage;
  if (wide < size) return nullptr;
  char* const at = static_cast<char*>(mapAnonymous(wide));
  if (at == nullptr) return nullptr;
  std::uintptr_t const address = reinterpret_cast<std::uintptr_t>(at);
  std::size_t const head =
      static_cast<std::size_t>(roundUp(address, kHugePage) - address);
  if (head != 0) munmap(at, head);
  std::size_t const tail = wide - head - size;
  if (tail != 0) munmap(at + head + size, tail);
  // A system without huge pages refuses the advice; the piece is memory
  // all the same.
  madvise(at + head, size, MADV_HUGEPAGE);
  return at + head;
}
#endif

#if defined(MADV_HUGEPAGE)
// The pieces given back and kept, at most as many as the pipeline holds at
// once. Every block is given back before main returns, so the list outlives
// its last use; the kept pieces go with the process.
struct KeptPieces {
  static constexpr int kMost = 8;
  std::mutex lock;
  void* at[kMost] = {};
  std::size_t size[kMost] = {};
  int count = 0;
};
KeptPieces kept;

// A kept piece of size bytes, or null; the others go back to the system
// when none has that size, so that the new piece finds their room.
void* takeKept(std::size_t size) {
  std::lock_guard<std::mutex> hold(kept.lock);
  for (int k = 0; k < kept.count; ++k) {
    if (kept.size[k] != size) continue;
    void* const at = kept.at[k];
    --kept.count;
    kept.at[k] = kept.at[kept.count];
    kept.size[k] = kept.size[kept.count];
    return at;
  }
  for (int k = 0; k < kept.count; ++k) munmap(kept.at[k], kept.size[k]);
  kept.count = 0;
  return nullptr;
}

// Keeps a piece of whole huge pages, or false when there are enough kept.
bool keep(void* at, std::size_t size) {
  if (size % kHugePage != 0) return false;
  std::lock_guard<std::mutex> hold(kept.lock);
  if (kept.count == KeptPieces::kMost) return false;
  kept.at[kept.count] = at;
  kept.size[kept.count] = size;
  ++kept.count;
  return true;
}
#endif

void dropKeptMemory() {
#if defined(MADV_HUGEPAGE)
  std::lock_guard<std::mutex> hold(kept.lock);
  for (int k = 0; k < kept.count; ++k) munmap(kept.at[k], kept.size[k]);
  kept.count = 0;
#endif
}

}  // namespace

bool LargeMemory::allocate(std::size_t size) {
  release();
  std::size_t const page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t taken = roundUp(size, page > 0 ? page : 4096);
  void* at = nullptr;
#if defined(MADV_HUGEPAGE)
  if (size >= kHugePage) {
    std::size_t const whole = roundUp(size, kHugePage);
    at = takeKept(whole);
    if (at == nullptr) at = mapOnHugePages(whole);
    if (at != nullptr) taken = whole;
  } else {
    dropKeptMemory();
  }
#endif
  // Where the wider mapping finds no room, the piece as it is.
  if (at == nullptr) at = mapAnonymous(taken);
  if (at == nullptr) return false;
  data_ = static_cast<char*>(at);
  size_ = taken;
  return true;
}

void LargeMemory::release() {
  if (data_ != nullptr) {
#if defined(MADV_HUGEPAGE)
    if (!keep(data_, size_)) munmap(data_, size_);
#else
    munmap(data_, size_);
#endif
  }
  data_ = nullptr;
  size_ = 0;
}

#endif

}  // namespace acesso
