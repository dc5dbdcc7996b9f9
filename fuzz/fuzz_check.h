// SPDX-License-Identifier: MIT
// check: the fuzz targets' assertion, which aborts so that libFuzzer keeps
// the input, and says which property failed.
#ifndef ACESSO_FUZZ_FUZZ_CHECK_H_
#define ACESSO_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

namespace acesso {

inline void check(bool ok, char const* what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

}  // namespace acesso

#endif  // ACESSO_FUZZ_FUZZ_CHECK_H_
