// SPDX-License-Identifier: MIT
// The run of acesso-direto: the checks of its files, the load, the listing,
// then the last pause.
#ifndef ACESSO_APP_ACESSO_DIRETO_RUN_H_
#define ACESSO_APP_ACESSO_DIRETO_RUN_H_

#include "app/command_line.h"
#include "port/file_system.h"

namespace acesso {

// Runs what options ask for on the files and the standard streams of
// file_system; the exit status: 0, or 1 when a file or a stream fails, or
// kReaderGone (app/program.h) when standard output's reader has gone.
int runAcessoDireto(Options const& options, FileSystem& file_system);

}  // namespace acesso

#endif  // ACESSO_APP_ACESSO_DIRETO_RUN_H_
