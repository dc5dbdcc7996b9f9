// SPDX-License-Identifier: MIT
// Signals: the one owner of the process's signal handlers (SIGPIPE and
// SIGXFSZ ignored, a new file removed by a signal that ends the program, a
// mapping's bus errors turned into failed reads). Built from
// signals_posix.cc or signals_windows.cc.
#ifndef ACESSO_PORT_SIGNALS_H_
#define ACESSO_PORT_SIGNALS_H_

#include <string>

namespace acesso {

// Signals: the one owner of the process's signal handlers. It installs them,
// puts back what was there before, and knows which cleanup each signal
// runs: SIGPIPE and SIGXFSZ ignored for the whole run, a new data file
// removed by any signal that ends the program while it is armed, and a bus
// error (SIGBUS) inside a guarded read of a mapping turned into a failed
// read. On Windows the console's Ctrl-C, Ctrl-Break and closing remove the
// new file, and nothing else applies.
class Signals {
 public:
  // At start-up: a write to a pipe whose reader has gone, and one past a
  // file-size limit (RLIMIT_FSIZE), fail (EPIPE, EFBIG) instead of ending
  // the program, whichever file they go to.
  static void ignoreWriteSignals();

  // Ends the process as SIGPIPE at its default action ends one: the default
  // action restored, the signal unblocked and raised. Returns only where the
  // system has no SIGPIPE (Windows).
  static void endAsBrokenPipe();

  // From now on every signal that ends the program, and that is at its
  // default action, first removes name within directory (a directory held
  // open on POSIX systems; on Windows directory is unused and name is the
  // whole path), then ends the program as it would have done. A signal that
  // the program was started with ignored, or that another part of the
  // process handles (a sanitizer, a fuzzer's timer), is left as it is. A
  // read or write that a handled signal interrupts goes on. False when name
  // is too long to keep; nothing is armed then. Call while a
  // HeldBack lives. One file at a time.
  static bool armRemoval(int directory, std::string const& name);

  // Signals act as they did before armRemoval. Call once the file is
  // renamed or removed, while no HeldBack lives.
  static void disarmRemoval();

  // The signals that end the program, held back while it lives (blocked on
  // POSIX systems; on Windows the console handler waits on a lock), so that
  // a file that is created and armed within its life is never left behind
  // by a signal that comes in between. One at a time.
  class HeldBack {
   public:
    HeldBack();
    ~HeldBack();
    HeldBack(HeldBack const&) = delete;
    HeldBack& operator=(HeldBack const&) = delete;
  };

  // While at least one hold lives (one per mapping), a bus error in the
  // reads that guarded() runs is a failed read; elsewhere it ends the
  // program as before. A SIGBUS that another process sends is never taken
  // for a fault: it gets the action that it would have had without the
  // guard, and interrupts no system call that could go on. Hold and release
  // on one thread.
  static void holdBusGuard();
  static void releaseBusGuard();

  // Runs fn(context) under one recovery point: false when a page of a
  // mapping that it reads faults (the file has shrunk), fn then left where
  // it read. fn must hold nothing that needs its destructor run, and call
  // no guarded() itself. Where nothing is mapped, fn just runs.
  static bool guarded(void (*fn)(void*), void* context);
};

}  // namespace acesso

#endif  // ACESSO_PORT_SIGNALS_H_
