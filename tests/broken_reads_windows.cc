// Windows: the C runtime gives no way here to tell which file a descriptor
// holds, so the tests that need failing reads skip.
#include "broken_reads.h"

int nextDescriptor() { return -1; }

bool breakReads(int, std::filesystem::path const&) { return false; }
