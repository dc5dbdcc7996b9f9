// The cleanup of a new file when the program is interrupted: SIGINT, SIGTERM
// and SIGHUP (Ctrl-C, Ctrl-Break and closing the console on Windows) remove
// it, and the program then ends as that interrupt ends it.
#ifndef ACESSO_PORT_INTERRUPT_CLEANUP_H_
#define ACESSO_PORT_INTERRUPT_CLEANUP_H_

// Holds the interrupts back while it lives, so that a file created and
// armed within its life is never left behind by an interrupt that comes in
// between. One at a time.
class InterruptsDeferred {
 public:
  InterruptsDeferred();
  ~InterruptsDeferred();
  InterruptsDeferred(InterruptsDeferred const&) = delete;
  InterruptsDeferred& operator=(InterruptsDeferred const&) = delete;
};

// From now on an interrupt removes the file at path, then ends the program
// as it would have done. An interrupt that the program was started with
// ignored stays ignored. One path at a time. False when path is too long to
// keep; nothing is armed then. Call it while an InterruptsDeferred lives.
bool armInterruptCleanup(char const* path);

// Interrupts act as before the arming again. Call it while no
// InterruptsDeferred lives.
void disarmInterruptCleanup();

#endif  // ACESSO_PORT_INTERRUPT_CLEANUP_H_
