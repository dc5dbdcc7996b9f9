// acesso-direto: loads the student file into the direct-access data file,
// then lists the records that the query file addresses.
#include <cstdio>
#include <new>

#include "carga.h"
#include "console.h"
#include "distinct_files.h"
#include "imprimir.h"
#include "output_buffer.h"
#include "std_streams.h"
#include "stream_destination.h"

namespace {

constexpr char ARQUIVO_ALUNOS[] = "../TORVA32.txt";
constexpr char ARQUIVO_DADOS[] = "../AcessoDireto.dsk";
constexpr char ARQUIVO_CONSULTAS[] = "../TORVA33.TXT";

}  // namespace

// Memory that cannot be had ends the run as a failure; the objects that
// held files have removed what they made by the time the handler runs.
int main() try {
  prepareStandardStreams();
  OutputBuffer saida(stdout);
  // Error lines are kept in order with the output only where both show in
  // one place; elsewhere they cost no flush of the output.
  Console console(saida, stderr, stdin, sameDestination(stdout, stderr));

  if (!checkDistinctFiles(ARQUIVO_ALUNOS, ARQUIVO_DADOS, ARQUIVO_CONSULTAS,
                          console)) {
    return 1;
  }
  if (!executarCarga(ARQUIVO_ALUNOS, ARQUIVO_DADOS, console)) return 1;
  if (!console.finishOutput()) return 1;

  if (!imprimir(ARQUIVO_DADOS, ARQUIVO_CONSULTAS, console)) return 1;
  if (!console.finishOutput()) return 1;
  console.pause();
  return console.finishOutput() ? 0 : 1;
} catch (std::bad_alloc const&) {
  std::fprintf(stderr, "%s: out of memory\n", NOME_PROGRAMA);
  return 1;
}
