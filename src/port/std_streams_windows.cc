// Windows: a console program gets a null handle for a stream that it was
// started without, which the C runtime reads as a closed stream, and there
// is no SIGPIPE; nothing is to be done there. Standard input starts in text
// mode and is set to binary.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "port/std_streams.h"

namespace acesso {

void prepareStandardStreams() {}

void readStandardInputAsBytes() { _setmode(_fileno(stdin), _O_BINARY); }

}  // namespace acesso
