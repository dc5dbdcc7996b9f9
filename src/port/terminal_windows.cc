// isTerminal on Windows. _isatty is true for every character device,
// the null device among them, so the console is asked for the handle's
// console mode instead, which only a console has.
#ifndef NOMINMAX
#define NOMINMAX  // windows.h defines no min and max macros
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>
#include <stdio.h>

#include "port/terminal.h"

bool isTerminal(std::FILE* stream) {
  int const fd = _fileno(stream);
  if (fd < 0) return false;
  intptr_t const handle = _get_osfhandle(fd);
  if (handle == -1) return false;
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}
