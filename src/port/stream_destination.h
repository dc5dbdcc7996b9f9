// Whether two standard streams lead to the same place: one terminal, one
// file or one pipe, as with "2>&1"; whether a standard stream is a file
// that the program reads or writes by name.
#ifndef ACESSO_PORT_STREAM_DESTINATION_H_
#define ACESSO_PORT_STREAM_DESTINATION_H_

#include <cstdio>

namespace acesso {

// True when a and b are open on the same file, pipe or terminal, and when
// that cannot be told apart (the system gives no identity for them), so
// that a caller that keeps their texts in order keeps them so. Built from
// stream_destination_posix.cc or stream_destination_windows.cc.
bool sameDestination(std::FILE* a, std::FILE* b);

// True when stream is open on a regular file and path names that file
// (through any link): the same device and inode on POSIX, the same volume
// and file index on Windows. False for a terminal, a pipe or a device, for
// a name that leads to no file, and when the system tells neither.
bool streamIsFile(std::FILE* stream, char const* path);

}  // namespace acesso

#endif  // ACESSO_PORT_STREAM_DESTINATION_H_
