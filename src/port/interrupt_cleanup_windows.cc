// Interrupt cleanup on Windows: a console control handler that removes the
// file and lets the system's own handler end the process.
#ifndef NOMINMAX
#define NOMINMAX  // windows.h defines no min and max macros
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "port/interrupt_cleanup.h"

namespace acesso {

namespace {

// The console's handler runs on a thread of its own; the lock keeps it from
// reading the path while it changes, and a handler that has taken the lock
// keeps it until the process ends.
SRWLOCK lock = SRWLOCK_INIT;
char cleanup_path[MAX_PATH * 4];
bool armed = false;

BOOL WINAPI removeOnInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT &&
      event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  AcquireSRWLockExclusive(&lock);
  // The file is open with FILE_SHARE_DELETE: it goes when its handle closes,
  // as the process ends.
  if (armed) DeleteFileA(cleanup_path);
  return FALSE;  // the next handler, the system's, ends the process
}

}  // namespace

InterruptsDeferred::InterruptsDeferred() { AcquireSRWLockExclusive(&lock); }

InterruptsDeferred::~InterruptsDeferred() { ReleaseSRWLockExclusive(&lock); }

// Called while InterruptsDeferred holds the lock.
bool armInterruptCleanup(int, char const* path) {
  std::size_t const length = std::strlen(path);
  if (length >= sizeof cleanup_path) return false;
  std::memcpy(cleanup_path, path, length + 1);
  armed = true;
  SetConsoleCtrlHandler(removeOnInterrupt, TRUE);
  return true;
}

void disarmInterruptCleanup() {
  AcquireSRWLockExclusive(&lock);
  armed = false;
  ReleaseSRWLockExclusive(&lock);
  SetConsoleCtrlHandler(removeOnInterrupt, FALSE);
}

}  // namespace acesso
