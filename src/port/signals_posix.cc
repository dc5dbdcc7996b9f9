// SPDX-License-Identifier: MIT
// Signals on POSIX systems: one handler, installed with sigaction for every
// signal that some cleanup wants (a new file's removal by name in a fixed
// buffer, relative to a directory held open; a mapping's SIGBUS guard,
// which jumps back to the read's recovery point), and the actions that were
// there before put back when none does.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <string>

#include "port/signals.h"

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

Signals::HeldBack::HeldBack() {
  sigset_t const set = endingSet();
  pthread_sigmask(SIG_BLOCK, &set, &g_held_mask);
}

Signals::HeldBack::~HeldBack() {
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

}  // namespace acesso
