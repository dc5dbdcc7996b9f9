// isTerminal on POSIX systems.
#include <stdio.h>
#include <unistd.h>

#include "terminal.h"

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }
