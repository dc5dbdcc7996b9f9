// The standard streams at start-up: descriptors 0, 1 and 2 made to exist, and
// a standard output that nobody reads made a write error, not a signal.
#ifndef ACESSO_PORT_STD_STREAMS_H_
#define ACESSO_PORT_STD_STREAMS_H_

namespace acesso {

// Call first in main, before any open.
//
// A program started with standard input, output or error closed would get
// that descriptor back from its next open: the echo could then be written
// into the data file. So the null device is opened on every one of 0, 1 and
// 2 that is not open. Standard input and standard output get it read-only,
// so reads find the end at once and writes to the output still fail as they
// would on a closed stream (the run then ends with status 1); standard error
// gets it write-only and its text is dropped.
//
// A write to a pipe whose reader has gone would end the program with SIGPIPE,
// possibly in the middle of the load, leaving the data file short. SIGPIPE
// is ignored instead, so that such a write fails with EPIPE like any other
// failed write to the output, and the run ends with status 1.
//
// Where the system has neither descriptors nor SIGPIPE it does nothing.
void prepareStandardStreams();

// Makes standard input give its bytes as they are, as a file opened in
// binary mode does: on Windows no CR LF is read as LF and no Ctrl-Z ends a
// pipe early. Call before the first read from it; elsewhere it does
// nothing.
void readStandardInputAsBytes();

}  // namespace acesso

#endif  // ACESSO_PORT_STD_STREAMS_H_
