// SPDX-License-Identifier: MIT
// acesso-edit's run: a data file's records found by registration number,
// added into its free slots, changed and released where they lie, each
// call one change, all or nothing, under the data file's lock.
#ifndef ACESSO_EDIT_EDIT_RUN_H_
#define ACESSO_EDIT_EDIT_RUN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "io/console.h"
#include "io/file_names.h"
#include "io/text_encoding.h"
#include "port/file_system.h"
#include "port/file_update.h"

namespace acesso {

struct EditOptions {
  enum class Command { kFind, kAdd, kChange, kRelease };
  Command command = Command::kFind;
  std::string data = kDefaultDataFile;
  bool data_named = false;
  // find: the registration numbers; add: the record lines, or "-" alone
  // for standard input; change: the record line.
  std::vector<std::string> operands;
  // How the record lines given are read (--encoding), as the load reads
  // the student file's.
  Encoding encoding = Encoding::kAuto;
  // change and release: the address.
  std::int64_t slot = 0;
  std::int64_t bucket = 0;
};

// Where the run's files are opened: the file system, and the updates in
// place (the system's where null).
struct EditSettings {
  FileSystem* file_system = &FileSystem::system();
  FileUpdates* updates = nullptr;
  // Whether a wait for another run's lock is told on the error stream.
  bool tell_waits = false;
};

// Runs the command of options through console; its exit status: 0, or 1
// after each problem was reported (nothing changed then).
int runEdit(Console& console, EditOptions const& options,
            EditSettings const& settings = {});

}  // namespace acesso

#endif  // ACESSO_EDIT_EDIT_RUN_H_
