// SPDX-License-Identifier: MIT
// Where the running program's own file is: the folder that the catalogs of
// its messages are found from, wherever the programs were installed or
// moved. Built from program_location_posix.cc or program_location_windows.cc.
#ifndef ACESSO_PORT_PROGRAM_LOCATION_H_
#define ACESSO_PORT_PROGRAM_LOCATION_H_

#include <string>

namespace acesso {

// The folder that holds the running program's file, as an absolute name
// without a separator at the end (UTF-8 on Windows), or "" where the system
// does not say.
std::string programFolder();

}  // namespace acesso

#endif  // ACESSO_PORT_PROGRAM_LOCATION_H_
