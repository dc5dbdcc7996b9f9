// SPDX-License-Identifier: MIT
// The console's platform layer on Windows.
//
// A console program gets a null handle for a stream that it was started
// without, which the C runtime reads as a closed stream, and there is no
// SIGPIPE: preparing the standard streams only notes which of them had no
// handle, and a write to a pipe whose reader has gone fails, with EPIPE or
// (from Wine's runtime, whose pipes report no data) EINVAL. Standard input
// starts in text mode and is set to binary.
//
// _isatty is true for every character device, the null device among them,
// so the console is asked for the handle's console mode instead, which only
// a console has.
//
// Two disk files are the same when their volume and file index agree. A
// console, a pipe or a device gives no such identity, so two handles of one
// of those kinds count as the same place, and none of them is a named file.
#include "port/windows_prologue.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "port/console_platform.h"

namespace acesso {

namespace {

// The handle of a file of the system's file system; INVALID_HANDLE_VALUE
// for any other.
HANDLE handleOf(OpenFile const& file) {
  int const fd = descriptorOf(file);
  return fd < 0 ? INVALID_HANDLE_VALUE
                : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool sameFileIndex(BY_HANDLE_FILE_INFORMATION const& one,
                   BY_HANDLE_FILE_INFORMATION const& other) {
  return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh &&
         one.nFileIndexLow == other.nFileIndexLow;
}

}  // namespace

// Which standard streams had no handle at start-up.
bool g_started_closed[3] = {false, false, false};

void prepareStandardStreams() {
  std::FILE* const streams[] = {stdin, stdout, stderr};
  for (int k = 0; k < 3; ++k) {
    int const fd = _fileno(streams[k]);
    if (fd < 0 || _get_osfhandle(fd) < 0) g_started_closed[k] = true;
  }
}

bool startedClosed(StandardStream stream) {
  return g_started_closed[static_cast<int>(stream)];
}

bool standardOutputReaderGone(int code) {
  return code == EPIPE ||
         (code == EINVAL &&
          GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE);
}

void endAsBrokenPipe() {}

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

bool sameDestination(OpenFile const& a, OpenFile const& b) {
  HANDLE const first = handleOf(a);
  HANDLE const second = handleOf(b);
  if (first == INVALID_HANDLE_VALUE || second == INVALID_HANDLE_VALUE) {
    return true;
  }
  DWORD const type = GetFileType(first);
  if (type != GetFileType(second)) return false;
  if (type != FILE_TYPE_DISK) return true;
  BY_HANDLE_FILE_INFORMATION one;
  BY_HANDLE_FILE_INFORMATION other;
  if (!GetFileInformationByHandle(first, &one) ||
      !GetFileInformationByHandle(second, &other)) {
    return true;
  }
  return sameFileIndex(one, other);
}

bool fileIsNamed(OpenFile const& file, char const* path) {
  HANDLE const open_file = handleOf(file);
  if (open_file == INVALID_HANDLE_VALUE ||
      GetFileType(open_file) != FILE_TYPE_DISK) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION one;
  if (!GetFileInformationByHandle(open_file, &one) ||
      (one.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  // Only the file's attributes are read, and every other opener may go on
  // reading, writing or deleting it.
  HANDLE const named =
      CreateFileA(path, FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION other;
  bool const same =
      GetFileInformationByHandle(named, &other) && sameFileIndex(one, other);
  CloseHandle(named);
  return same;
}

std::size_t terminalColumns(OpenFile const& file) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (file.kind() != FileKind::kTerminal ||
      !GetConsoleScreenBufferInfo(handleOf(file), &info)) {
    return 0;
  }
  int const columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

namespace {
UINT g_console_code_page = 0;
void restoreConsoleCodePage() { SetConsoleOutputCP(g_console_code_page); }

// Whether the environment asks for the C or POSIX locale, as POSIX
// systems read it (LC_ALL, then LC_CTYPE, then LANG): Windows' own locale
// has no such setting, and the text is then bytes as they stand.
bool environmentAsksForC() {
  for (char const* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    char const* const value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    return std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0;
  }
  return false;
}
}  // namespace

bool userCharsetIsUtf8(OpenFile const& out) {
  if (environmentAsksForC()) return false;
  // The console's own code page comes back when the program ends, so that
  // the programs run after it in the same console see it unchanged.
  if (out.kind() == FileKind::kTerminal && g_console_code_page == 0) {
    UINT const previous = GetConsoleOutputCP();
    if (previous != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
      g_console_code_page = previous;
      std::atexit(restoreConsoleCodePage);
    }
  }
  return true;
}

bool terminalTakesColour(OpenFile const& file) {
  // ENABLE_VIRTUAL_TERMINAL_PROCESSING, which older headers lack. Once set,
  // it stays on in the console when the program ends: it only lets the
  // console read the sequences that programs write.
  constexpr DWORD kVirtualTerminal = 0x0004;
  if (file.kind() != FileKind::kTerminal) return false;
  HANDLE const handle = handleOf(file);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return false;
  if ((mode & kVirtualTerminal) != 0) return true;
  return SetConsoleMode(handle, mode | kVirtualTerminal) != 0;
}

char pathSeparator() { return '\\'; }

}  // namespace acesso
