// The cleanup of a new file when a signal ends the program: every signal
// whose default action ends the process (interrupts, hang-ups, alarms,
// faults) removes it first, and the signal then ends the program as it
// would have. On Windows, Ctrl-C, Ctrl-Break and closing the console.
#ifndef ACESSO_PORT_INTERRUPT_CLEANUP_H_
#define ACESSO_PORT_INTERRUPT_CLEANUP_H_

namespace acesso {

// Holds the signals back while it lives, so that a file created and armed
// within its life is never left behind by a signal that comes in between.
// One at a time.
class InterruptsDeferred {
 public:
  InterruptsDeferred();
  ~InterruptsDeferred();
  InterruptsDeferred(InterruptsDeferred const&) = delete;
  InterruptsDeferred& operator=(InterruptsDeferred const&) = delete;
};

// From now on a signal that ends the program removes the file, then ends
// the program as it would have done; a signal that the program was started
// with ignored stays ignored, and a read or write that a handled signal
// interrupts goes on. While armed, SIGXFSZ is ignored, so that a file-size
// limit fails the write instead of ending the program. On POSIX systems the
// file is name within the directory open as descriptor directory, so that
// the path's length does not matter; on Windows directory is unused and name
// is the file's path. One file at a time. False when name is too long to
// keep; nothing is armed then. Call it while an InterruptsDeferred lives.
bool armInterruptCleanup(int directory, char const* name);

// Signals act as before the arming again. Call it while no
// InterruptsDeferred lives.
void disarmInterruptCleanup();

}  // namespace acesso

#endif  // ACESSO_PORT_INTERRUPT_CLEANUP_H_
