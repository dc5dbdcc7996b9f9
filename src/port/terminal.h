// isTerminal: whether a standard stream is connected to a terminal.
#ifndef ACESSO_PORT_TERMINAL_H_
#define ACESSO_PORT_TERMINAL_H_

#include <cstdio>

// True when stream is open on a terminal (a console on Windows), false for a
// file, a pipe or a device such as the null device.
bool isTerminal(std::FILE* stream);

#endif  // ACESSO_PORT_TERMINAL_H_
