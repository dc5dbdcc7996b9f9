// SPDX-License-Identifier: MIT
// Signals on Windows: a console control handler removes the new file on
// Ctrl-C, Ctrl-Break and the console's closing, and lets the system's own
// handler end the process. Nothing is mapped, so no read faults, and there
// is neither SIGPIPE nor SIGXFSZ.
#include <cstring>
#include <string>

#include "port/signals.h"
#include "port/windows_files.h"
#include "port/windows_prologue.h"

namespace acesso {

namespace {

// The console's handler runs on a thread of its own; the lock keeps it from
// reading the path while it changes, and a handler that has taken the lock
// keeps it until the process ends.
SRWLOCK g_lock = SRWLOCK_INIT;
// The longest path that the wide calls take.
wchar_t g_removal_path[32768];
bool g_armed = false;

BOOL WINAPI removeOnInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT &&
      event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  AcquireSRWLockExclusive(&g_lock);
  // The file is open with FILE_SHARE_DELETE: it goes when its handle closes,
  // as the process ends.
  if (g_armed) DeleteFileW(g_removal_path);
  return FALSE;  // the next handler, the system's, ends the process
}

}  // namespace

// Windows has neither SIGPIPE nor SIGXFSZ: a failed write is a failed write.
void Signals::ignoreWriteSignals() {}

void Signals::endAsBrokenPipe() {}

bool Signals::armRemoval(int, std::string const& path) {
  std::wstring const wide = widePath(path.c_str());
  constexpr std::size_t kMost = sizeof g_removal_path / sizeof(wchar_t);
  if (wide.empty() || wide.size() >= kMost) return false;
  std::memcpy(g_removal_path, wide.c_str(),
              (wide.size() + 1) * sizeof(wchar_t));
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
