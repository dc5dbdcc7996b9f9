// The check that the data file is a file of its own, and not the student or
// the query file under another name: the load would overwrite that file.
#ifndef ACESSO_LOAD_DISTINCT_FILES_H_
#define ACESSO_LOAD_DISTINCT_FILES_H_

#include <string>

#include "io/console.h"

// True when data_path names neither the file that students_path names
// nor the one that queries_path names, through any symbolic or hard
// link. Otherwise reports "acesso-direto: <data>: is the same file as
// <other>" on the console's error stream and returns false. A name that
// leads to no file yet is the same file as none.
bool checkDistinctFiles(std::string const& students_path,
                        std::string const& data_path,
                        std::string const& queries_path, Console& console);

#endif  // ACESSO_LOAD_DISTINCT_FILES_H_
