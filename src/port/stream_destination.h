// Whether two standard streams lead to the same place: one terminal, one
// file or one pipe, as with "2>&1".
#ifndef ACESSO_PORT_STREAM_DESTINATION_H_
#define ACESSO_PORT_STREAM_DESTINATION_H_

#include <cstdio>

// True when a and b are open on the same file, pipe or terminal, and when
// that cannot be told apart (the system gives no identity for them), so
// that a caller that keeps their texts in order keeps them so. Built from
// stream_destination_posix.cc or stream_destination_windows.cc.
bool sameDestination(std::FILE* a, std::FILE* b);

#endif  // ACESSO_PORT_STREAM_DESTINATION_H_
