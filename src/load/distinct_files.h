// SPDX-License-Identifier: MIT
// The check that the data file is a file of its own, and not the student or
// the query file under another name: the load would overwrite that file.
#ifndef ACESSO_LOAD_DISTINCT_FILES_H_
#define ACESSO_LOAD_DISTINCT_FILES_H_

#include <string>

#include "io/console.h"
#include "port/file_system.h"

namespace acesso {

// True when data_path names neither the file that students_path names
// nor the one that queries_path names, through any symbolic or hard
// link. Otherwise reports "acesso-direto: the data file <data> is the same
// file as the student file <students>" (or "the query file <queries>") on
// the console's error stream and returns false. A name that leads to no
// file yet is the same file as none, but another such name of the same
// path, which the load would make. Names are told through file_system.
bool checkDistinctFiles(std::string const& students_path,
                        std::string const& data_path,
                        std::string const& queries_path, Console& console,
                        FileSystem& file_system = FileSystem::system());

// After the load, before the listing: true when queries_path does not name
// the data file that the load wrote, which data_file reads when it is not
// null (see runLoad) and data_path names otherwise. The two are one file
// when they are one name, or when a link has been made meanwhile; the same
// line as above is then reported, and it returns false.
bool checkQueriesAreNotData(std::string const& data_path,
                            std::string const& queries_path,
                            ReadableFile const* data_file, Console& console,
                            FileSystem& file_system = FileSystem::system());

}  // namespace acesso

#endif  // ACESSO_LOAD_DISTINCT_FILES_H_
