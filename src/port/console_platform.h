// SPDX-License-Identifier: MIT
// The console's platform layer: the standard streams made ready at
// start-up, a terminal's width and colours, writes that wait as a
// descriptor needs, space reserved ahead of them, text on the controlling
// terminal, where two open files lead, and how names are shown. The
// standard streams themselves are files of FileSystem. Built from
// console_platform_posix.cc or console_platform_windows.cc.
#ifndef ACESSO_PORT_CONSOLE_PLATFORM_H_
#define ACESSO_PORT_CONSOLE_PLATFORM_H_

#include <cerrno>
#include <cstddef>

#include "port/file_system.h"

namespace acesso {

// The reason of the standard-library call that has just failed, as an errno
// value: errno when the failed call set it, else EIO. The C library need
// not set errno when fopen, fread, fwrite or fclose fail, nor does a
// stream's read; the caller clears errno before the call, so that a stale
// value from an earlier call is never taken for this failure's reason.
inline int lastError() { return errno != 0 ? errno : EIO; }

// Makes the standard streams ready: descriptors 0, 1 and 2 made to exist,
// and a standard output that nobody reads made a write error, not a signal.
// Call first in main, before any open.
//
// A program started with standard input, output or error closed would get
// that descriptor back from its next open: the echo could then be written
// into the data file. So the null device is opened on every one of 0, 1 and
// 2 that is not open, and startedClosed() tells which they were. Standard input
// and standard output get it read-only, so reads find the end at once and
// writes to the output still fail as they would on a closed stream (the run
// then ends with status 1); standard error gets it write-only and its text is
// dropped.
//
// A write to a pipe whose reader has gone would end the program with SIGPIPE,
// possibly in the middle of the load, leaving the data file short. SIGPIPE
// is ignored instead, so that such a write fails with EPIPE like any other
// failed write to the output; once the run is over, endAsBrokenPipe ends
// the program as the signal would have.
//
// A write past a file-size limit (RLIMIT_FSIZE) would end the program with
// SIGXFSZ, in the load or the listing alike. SIGXFSZ is ignored for the
// whole run instead, so that such a write fails with EFBIG ("File too
// large"), whichever file it goes to, and the run ends with status 1.
//
// Where the system has neither descriptors nor these signals it only notes
// which standard streams the program started without.
void prepareStandardStreams();

// The three standard streams, as startedClosed names them.
enum class StandardStream { kInput, kOutput, kError };

// True when stream was closed when the program started, before
// prepareStandardStreams() put the null device in its place: a run told to
// read it has nothing there, which is an error rather than an empty input.
// False where the system starts no stream closed.
bool startedClosed(StandardStream stream);
// Whether a write to standard output that failed with the errno value code
// failed because the reader of its pipe has gone: EPIPE; on Windows, whose
// C runtime gives EPIPE or EINVAL there, either while standard output is a
// pipe.
bool standardOutputReaderGone(int code);

// Ends the process as SIGPIPE at its default action ends one, as a filter
// ends when the reader of its output goes away: the default action
// restored, the signal unblocked and raised. Call last, once everything is
// done. Returns only where the system has no SIGPIPE (Windows).
void endAsBrokenPipe();

// Writes text on the process's controlling terminal (/dev/tty; the console,
// CONOUT$, on Windows), whatever its standard streams lead to. False when it
// has none or the write fails; nothing is written elsewhere then.
bool writeToTerminal(char const* text);

// True when a and b are open on the same file, pipe or terminal (as with
// "2>&1"), and when that cannot be told apart (the system gives no identity
// for them, or one is no file of the system's), so that a caller that keeps
// their texts in order keeps them so.
bool sameDestination(OpenFile const& a, OpenFile const& b);

// True only when a and b are surely open on one regular file (as with
// ">f 2>&1"): false for a terminal, a pipe or a device, and whenever the
// system gives no identity for them.
inline bool sameRegularFile(OpenFile const& a, OpenFile const& b) {
  return a.kind() == FileKind::kRegular && b.kind() == FileKind::kRegular &&
         a.identity().sameAs(b.identity());
}

// True when file is open on a regular file and path names that file
// (through any link): the same device and inode on POSIX, the same volume
// and file index on Windows. False for a terminal, a pipe or a device, for
// a name that leads to no file, and when the system tells neither.
bool fileIsNamed(OpenFile const& file, char const* path);

// The character besides '/' that separates the parts of a path, shown as it
// is in names on the console: '\\' on Windows, '\0' (none) elsewhere.
char pathSeparator();

// The width in columns of the terminal that file is open on; 0 when file
// is no terminal or the terminal gives no width.
std::size_t terminalColumns(OpenFile const& file);

// Whether the user's character set (the locale's, nl_langinfo(CODESET),
// once setlocale has taken it from the environment) is UTF-8. On Windows,
// where text goes to Notepad and to consoles alike, always: a console that
// out is open on is set to show UTF-8 (SetConsoleOutputCP) first.
bool userCharsetIsUtf8(OpenFile const& out);

// True when file is a terminal that shows the colours of ECMA-48 sequences
// (SGR). On Windows the console is asked to read such sequences first, and
// false when it cannot.
bool terminalTakesColour(OpenFile const& file);

// The descriptor of a file that the system's file system opened, the
// standard streams among them; -1 for any other (a test's own file).
int descriptorOf(OpenFile const& file);

#ifndef _WIN32
// What the console and the file system do on a descriptor, each written
// once; POSIX systems only.

// Waits, without a time limit, until the descriptor fd, set not to wait,
// has one of events (POLLIN, POLLOUT) or an error or a hang-up, which the
// next call then meets.
void waitForDescriptor(int fd, short events);

// Writes all n bytes at data to fd: a write that a signal interrupts goes
// on, a descriptor set not to wait that is full is waited on, and a short
// write goes on with the rest. The errno value of the failure, or 0.
int writeToDescriptor(int fd, void const* data, std::size_t n);

// Reserves room for the next n bytes written at fd's position, as how says
// (fallocate on Linux; nothing elsewhere). The errno value of the failure,
// or 0.
int reserveOnDescriptor(int fd, std::size_t n, SpaceReservation how);
#endif

}  // namespace acesso

#endif  // ACESSO_PORT_CONSOLE_PLATFORM_H_
