// Interrupt cleanup on POSIX systems: a signal handler that removes a path
// kept in a fixed buffer and raises the signal again with its default action.
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "port/interrupt_cleanup.h"

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kInterruptCount = sizeof kInterrupts / sizeof kInterrupts[0];

// Set before the handlers are installed and read only by them: the handler
// itself may do nothing that is not async-signal-safe.
char cleanup_path[4096];
volatile sig_atomic_t armed = 0;

struct sigaction previous[kInterruptCount];
bool installed[kInterruptCount];
sigset_t held_mask;

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kInterrupts) sigaddset(&set, signo);
  return set;
}

extern "C" void removeAndReraise(int signo) {
  if (armed) unlink(cleanup_path);
  // The signal stays blocked until this handler returns; it is then
  // delivered again with its default action, which ends the program.
  signal(signo, SIG_DFL);
  raise(signo);
}

}  // namespace

InterruptsDeferred::InterruptsDeferred() {
  sigset_t const set = interruptSet();
  pthread_sigmask(SIG_BLOCK, &set, &held_mask);
}

InterruptsDeferred::~InterruptsDeferred() {
  pthread_sigmask(SIG_SETMASK, &held_mask, nullptr);
}

bool armInterruptCleanup(char const* path) {
  std::size_t const length = std::strlen(path);
  if (length >= sizeof cleanup_path) return false;
  std::memcpy(cleanup_path, path, length + 1);
  armed = 1;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = removeAndReraise;
  action.sa_mask = interruptSet();
  for (int i = 0; i < kInterruptCount; ++i) {
    installed[i] = false;
    if (sigaction(kInterrupts[i], nullptr, &previous[i]) != 0) continue;
    if (previous[i].sa_handler == SIG_IGN) continue;
    installed[i] = sigaction(kInterrupts[i], &action, nullptr) == 0;
  }
  return true;
}

void disarmInterruptCleanup() {
  for (int i = 0; i < kInterruptCount; ++i) {
    if (installed[i]) sigaction(kInterrupts[i], &previous[i], nullptr);
    installed[i] = false;
  }
  armed = 0;
}
