// SPDX-License-Identifier: MIT
// Windows: the C runtime gives no way here to tell which file a descriptor
// holds, so the tests that need failing reads skip.
#include "broken_reads.h"

namespace acesso {

int nextDescriptor() { return -1; }

bool breakReads(int, std::filesystem::path const&) { return false; }

std::string drainWhileBreakingReads(std::filesystem::path const&,
                                    std::function<void(std::FILE*)> const&,
                                    bool* broken) {
  *broken = false;
  return {};
}

}  // namespace acesso
