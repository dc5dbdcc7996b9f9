// SPDX-License-Identifier: MIT
// The names that stand for files on the programs' command lines: "-" for
// standard input, and the files that a run uses where none is named, each
// relative to the working directory.
#ifndef ACESSO_IO_FILE_NAMES_H_
#define ACESSO_IO_FILE_NAMES_H_

namespace acesso {

// The file name that stands for standard input, as InputFile reads it.
constexpr char kStandardInput[] = "-";

// The student file, the data file and the query file of a run that names
// none of them; acesso-inspect reads the same data file.
constexpr char kDefaultStudentFile[] = "../TORVA32.txt";
constexpr char kDefaultDataFile[] = "../AcessoDireto.dsk";
constexpr char kDefaultQueryFile[] = "../TORVA33.TXT";

}  // namespace acesso

#endif  // ACESSO_IO_FILE_NAMES_H_
