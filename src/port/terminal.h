// The terminal: whether a standard stream is connected to one, and text
// shown on the one that the process belongs to.
#ifndef ACESSO_PORT_TERMINAL_H_
#define ACESSO_PORT_TERMINAL_H_

#include <cstdio>

namespace acesso {

// True when stream is open on a terminal (a console on Windows), false for a
// file, a pipe or a device such as the null device.
bool isTerminal(std::FILE* stream);

// Writes text on the process's controlling terminal (/dev/tty; the console,
// CONOUT$, on Windows), whatever its standard streams lead to. False when it
// has none or the write fails; nothing is written elsewhere then.
bool writeToTerminal(char const* text);

}  // namespace acesso

#endif  // ACESSO_PORT_TERMINAL_H_
