// Windows: a console program gets a null handle for a stream that it was
// started without, which the C runtime reads as a closed stream, and there
// is no SIGPIPE; nothing is to be done.
#include "port/std_streams.h"

void prepareStandardStreams() {}
