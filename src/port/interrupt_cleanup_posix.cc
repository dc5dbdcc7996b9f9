// Interrupt cleanup on POSIX systems: a signal handler that removes a name
// kept in a fixed buffer, relative to a directory held open, and raises the
// signal again with its default action.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "port/interrupt_cleanup.h"

namespace acesso {

namespace {

// Every signal whose default action ends the process, where the system
// defines it. SIGPIPE is among them; the program ignores it from the start
// (prepareStandardStreams), so that a broken standard output is a failed
// write, and an ignored signal stays ignored. SIGKILL and SIGSTOP cannot be
// caught; SIGXFSZ is ignored instead (see armInterruptCleanup).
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
char cleanup_name[256];
volatile sig_atomic_t cleanup_directory = -1;
volatile sig_atomic_t armed = 0;

struct sigaction previous[kSignalCount];
bool installed[kSignalCount];
struct sigaction previous_file_size;
bool file_size_ignored = false;
sigset_t held_mask;

sigset_t endingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kEndingSignals) sigaddset(&set, signo);
  return set;
}

extern "C" void removeAndReraise(int signo) {
  if (armed) unlinkat(cleanup_directory, cleanup_name, 0);
  armed = 0;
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

}  // namespace

InterruptsDeferred::InterruptsDeferred() {
  sigset_t const set = endingSet();
  pthread_sigmask(SIG_BLOCK, &set, &held_mask);
}

InterruptsDeferred::~InterruptsDeferred() {
  pthread_sigmask(SIG_SETMASK, &held_mask, nullptr);
}

bool armInterruptCleanup(int directory, char const* name) {
  std::size_t const length = std::strlen(name);
  if (length >= sizeof cleanup_name) return false;
  std::memcpy(cleanup_name, name, length + 1);
  cleanup_directory = directory;
  armed = 1;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = removeAndReraise;
  action.sa_mask = endingSet();
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    installed[i] = false;
    if (sigaction(kEndingSignals[i], nullptr, &previous[i]) != 0) continue;
    if (previous[i].sa_handler == SIG_IGN) continue;
    installed[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  file_size_ignored = sigaction(SIGXFSZ, &ignore, &previous_file_size) == 0;
  return true;
}

void disarmInterruptCleanup() {
  for (int i = 0; i < kSignalCount; ++i) {
    // An action that another part of the program has put in the handler's
    // place since (the mapped reads' SIGBUS guard) stays.
    struct sigaction now;
    if (installed[i] && sigaction(kEndingSignals[i], nullptr, &now) == 0 &&
        now.sa_handler == removeAndReraise) {
      sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
    installed[i] = false;
  }
  if (file_size_ignored) sigaction(SIGXFSZ, &previous_file_size, nullptr);
  file_size_ignored = false;
  armed = 0;
}

}  // namespace acesso
