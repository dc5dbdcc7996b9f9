// isTerminal on POSIX systems.
#include <stdio.h>
#include <unistd.h>

#include "port/terminal.h"

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }
