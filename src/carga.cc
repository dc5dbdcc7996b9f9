#include "carga.h"

#include <string_view>

#include "aluno.h"
#include "bucket.h"
#include "bucket_writer.h"
#include "extrair_aluno.h"
#include "input_file.h"
#include "line_reader.h"

namespace {

void ecoar(Aluno const& aluno, OutputBuffer& out) {
  char* p = out.reserve(TAMANHO_MAX_TEXTO + 1);
  p += aluno.escreverTexto(p);
  *p++ = '\n';
  out.commit(p);
}

// The index of the bucket's first free slot; the bucket has one.
int primeiroLivre(Bucket const& bucket) {
  int i = 0;
  while (bucket.slots[i].status == SLOT_OCUPADO) ++i;
  return i;
}

// Gives the slots that the open group does not use a default record, so that
// no record of the group before is stored again.
void esvaziarLivres(Bucket& bucket) {
  for (Slot& slot : bucket.slots) {
    if (slot.status != SLOT_OCUPADO) slot = Slot();
  }
}

}  // namespace

bool executarCarga(char const* arquivoAlunos, char const* arquivoDados,
                   Console& console) {
  Bucket bucket;
  InputFile alunos;
  BucketWriter dados;

  if (!alunos.open(arquivoAlunos)) {
    console.reportError(arquivoAlunos, alunos.error());
    return false;
  }
  if (!dados.open(arquivoDados)) {
    console.reportError(arquivoDados, dados.error());
    return false;
  }

  LineReader linhas(alunos);
  std::string_view linha;
  bool aberto = false;  // the bucket holds records not yet written
  while (linhas.next(&linha) && !linha.empty()) {
    // The record is cut from the line straight into the first free slot,
    // and echoed from there.
    int const i = primeiroLivre(bucket);
    Slot& livre = bucket.slots[i];
    extrairAluno(linha, livre.aluno);
    livre.status = SLOT_OCUPADO;
    ecoar(livre.aluno, console.out());
    aberto = true;
    if (i == SLOTS_POR_BUCKET - 1) {
      aberto = false;
      if (!dados.append(bucket)) break;
      for (Slot& slot : bucket.slots) slot.status = SLOT_LIBERADO;
    }
  }

  if (alunos.failed()) {
    console.reportError(arquivoAlunos, alunos.error());
    return false;
  }
  alunos.close();
  if (aberto) esvaziarLivres(bucket);
  if ((aberto && !dados.append(bucket)) || !dados.close()) {
    console.reportError(arquivoDados, dados.error());
    return false;
  }
  return true;
}
