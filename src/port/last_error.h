// SPDX-License-Identifier: MIT
// lastError: the reason of the standard-library call that has just failed,
// as an errno value.
#ifndef ACESSO_PORT_LAST_ERROR_H_
#define ACESSO_PORT_LAST_ERROR_H_

#include <cerrno>

namespace acesso {

// errno, when the failed call set it, else EIO. The C library need not set
// errno when fopen, fread, fwrite or fclose fail, nor does a stream's read;
// the caller clears errno before the call, so that a stale value from an
// earlier call is never taken for this failure's reason.
inline int lastError() { return errno != 0 ? errno : EIO; }

}  // namespace acesso

#endif  // ACESSO_PORT_LAST_ERROR_H_
