// SPDX-License-Identifier: MIT
// The number of processors that the process may run on. Built from
// cores_posix.cc or cores_windows.cc.
#ifndef ACESSO_PORT_CORES_H_
#define ACESSO_PORT_CORES_H_

namespace acesso {

// The processors that the process's affinity allows (sched_getaffinity; the
// process affinity mask on Windows), so that a run pinned to two cores
// counts two. At least 1.
int availableCores();

}  // namespace acesso

#endif  // ACESSO_PORT_CORES_H_
