// SPDX-License-Identifier: MIT
// Signals on Windows: a console control handler removes the new file on
// Ctrl-C, Ctrl-Break and the console's closing, and lets the system's own
// handler end the process. Nothing is mapped, so no read faults, and there
// is neither SIGPIPE nor SIGXFSZ.
#include <cstring>
#include <string>

#include "port/signals.h"
#include "port/windows_prologue.h"

namespace acesso {

namespace {

// The console's handler runs on a thread of its own; the lock keeps it from
// reading the path while it changes, and a handler that has taken the lock
// keeps it until the process ends.
SRWLOCK g_lock = SRWLOCK_INIT;
char g_removal_path[MAX_PATH * 4];
bool g_armed = false;

BOOL WINAPI removeOnInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT &&
      event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  AcquireSRWLockExclusive(&g_lock);
  // The file is open with FILE_SHARE_DELETE: it goes when its handle closes,
  // as the process ends.
  if (g_armed) DeleteFileA(g_removal_path);
  return FALSE;  // the next handler, the system's, ends the process
}

}  // namespace

// Windows has neither SIGPIPE nor SIGXFSZ: a failed write is a failed write.
void Signals::ignoreWriteSignals() {}

void Signals::endAsBrokenPipe() {}

bool Signals::armRemoval(int, std::string const& path) {
  if (path.size() >= sizeof g_removal_path) return false;
  std::memcpy(g_removal_path, path.c_str(), path.size() + 1);
  g_armed = true;
  SetConsoleCtrlHandler(removeOnInterrupt, TRUE);
  return true;
}

void Signals::disarmRemoval() {
  AcquireSRWLockExclusive(&g_lock);
  g_armed = false;
  ReleaseSRWLockExclusive(&g_lock);
  SetConsoleCtrlHandler(removeOnInterrupt, FALSE);
}

Signals::HeldBack::HeldBack() {
  AcquireSRWLockExclusive(&g_lock);
}

Signals::HeldBack::~HeldBack() {
  ReleaseSRWLockExclusive(&g_lock);
}

// Nothing is mapped here, so no read faults.
void Signals::holdBusGuard() {}

void Signals::releaseBusGuard() {}

bool Signals::guarded(void (*fn)(void*), void* context) {
  fn(context);
  return true;
}

}  // namespace acesso
