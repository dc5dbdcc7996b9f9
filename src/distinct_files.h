// The check that the data file is a file of its own, and not the student or
// the query file under another name: the load would overwrite that file.
#ifndef ACESSO_DISTINCT_FILES_H_
#define ACESSO_DISTINCT_FILES_H_

#include "console.h"

// True when arquivoDados names neither the file that arquivoAlunos names
// nor the one that arquivoConsultas names, through any symbolic or hard
// link. Otherwise reports "acesso-direto: <data>: is the same file as
// <other>" on the console's error stream and returns false. A name that
// leads to no file yet is the same file as none.
bool checkDistinctFiles(char const* arquivoAlunos, char const* arquivoDados,
                        char const* arquivoConsultas, Console& console);

#endif  // ACESSO_DISTINCT_FILES_H_
