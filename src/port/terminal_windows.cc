// The terminal on Windows: the console. _isatty is true for every character
// device, the null device among them, so the console is asked for the
// handle's console mode instead, which only a console has.
#ifndef NOMINMAX
#define NOMINMAX  // windows.h defines no min and max macros
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>
#include <stdio.h>

#include <cstring>

#include "port/terminal.h"

namespace acesso {

bool isTerminal(std::FILE* stream) {
  int const fd = _fileno(stream);
  if (fd < 0) return false;
  intptr_t const handle = _get_osfhandle(fd);
  if (handle == -1) return false;
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

bool writeToTerminal(char const* text) {
  HANDLE const console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  DWORD const length = static_cast<DWORD>(std::strlen(text));
  DWORD written = 0;
  bool const ok = WriteFile(console, text, length, &written, nullptr) != 0 &&
                  written == length;
  CloseHandle(console);
  return ok;
}

}  // namespace acesso
