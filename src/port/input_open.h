// SPDX-License-Identifier: MIT
// Opening a file to read without waiting: a FIFO opens at once, with or
// without a writer, and its first read waits for one instead. Built from
// input_open_posix.cc or input_open_windows.cc.
#ifndef ACESSO_PORT_INPUT_OPEN_H_
#define ACESSO_PORT_INPUT_OPEN_H_

#include <cstdio>

namespace acesso {

// Opens path to read in binary mode without waiting for anything: a FIFO
// that no writer has open yet opens at once. Its reads then wait as those
// of any open stream do. Null on failure, with errno set (or 0, see
// lastError). An open that a signal interrupts is tried again.
std::FILE* openToRead(char const* path);

// True when no read of stream waits for bytes to come: a regular file, and
// a directory, whose reads fail at once.
bool readsNeverWait(std::FILE* stream);

// For a FIFO that openToRead opened: waits until a writer has opened it
// and written to it or closed it again, as an open that waits would have
// waited, so that its first read does not take the missing writer for the
// end of the file. Returns at once for every other stream.
void waitForWriter(std::FILE* stream);

}  // namespace acesso

#endif  // ACESSO_PORT_INPUT_OPEN_H_
