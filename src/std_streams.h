// The standard streams at start-up: descriptors 0, 1 and 2 made to exist, so
// that no file the program opens later is handed one of them.
#ifndef ACESSO_STD_STREAMS_H_
#define ACESSO_STD_STREAMS_H_

// A program started with standard input, output or error closed would get
// that descriptor back from its next open: the echo could then be written
// into the data file. This opens the null device on every one of 0, 1 and 2
// that is not open. Standard input and standard output get it read-only, so
// reads find the end at once and writes to the output still fail as they
// would on a closed stream (the run then ends with status 1); standard error
// gets it write-only and its text is dropped. Call it first, before any other
// open. Where the system has no such descriptors it does nothing.
void openClosedStandardStreams();

#endif  // ACESSO_STD_STREAMS_H_
