#include "imprimir.h"

#include <cstdint>
#include <cstring>

#include "bucket.h"
#include "bucket_file.h"
#include "bucket_format.h"
#include "decimal.h"
#include "input_file.h"
#include "query_reader.h"
#include "query_window.h"

namespace {

// Appends a text literal, its terminator left out, with a copy of constant
// size, which the compiler does inline.
template <std::size_t N>
void anexar(char*& p, char const (&texto)[N]) {
  std::memcpy(p, texto, N - 1);
  p += N - 1;
}

// "Bucket %d \t Slot %d \n"
void cabecalho(std::int32_t bucket, std::int32_t slot, OutputBuffer& out) {
  static constexpr char kBucket[] = "Bucket ";
  static constexpr char kSlot[] = " \t Slot ";
  char* p =
      out.reserve(sizeof kBucket + sizeof kSlot + 2 + 2 * TAMANHO_MAX_DECIMAL);
  anexar(p, kBucket);
  p += escreverDecimal(bucket, p);
  anexar(p, kSlot);
  p += escreverDecimal(slot, p);
  *p++ = ' ';
  *p++ = '\n';
  out.commit(p);
}

// "%s \n" of the text form of the record in slot index indice of image.
void linhaRegistro(unsigned char const* image, int indice, OutputBuffer& out) {
  char* p = out.reserve(TAMANHO_MAX_TEXTO + 2);
  p += escreverTextoDoSlot(image, indice, p);
  *p++ = ' ';
  *p++ = '\n';
  out.commit(p);
}

// The record line of a miss, that of an empty record: " \n".
void linhaVazia(OutputBuffer& out) {
  char* p = out.reserve(2);
  *p++ = ' ';
  *p++ = '\n';
  out.commit(p);
}

void reportarFalta(std::int32_t bucket, std::int32_t slot, char const* razao,
                   Console& console) {
  static constexpr char kBucket[] = "Bucket ";
  static constexpr char kSlot[] = " Slot ";
  static constexpr char kColon[] = ": ";
  char mensagem[128];
  char* p = mensagem;
  anexar(p, kBucket);
  p += escreverDecimal(bucket, p);
  anexar(p, kSlot);
  p += escreverDecimal(slot, p);
  anexar(p, kColon);
  std::size_t const room =
      sizeof mensagem - 1 - static_cast<std::size_t>(p - mensagem);
  std::size_t const length = std::strlen(razao);
  std::size_t const take = length < room ? length : room;
  std::memcpy(p, razao, take);
  p[take] = '\0';
  console.report(mensagem);
}

// The image that holds the pair's slot, or null with *falta set to why the
// data file has none.
unsigned char const* lookup(BucketFile& dados, QueryPair const& par,
                            char const** falta) {
  if (!par.slotValid()) {
    *falta = "slot numbers are 1 to 3";
    return nullptr;
  }
  BucketFile::Miss miss;
  unsigned char const* imagem = dados.readSlot(par.where, par.slot - 1, &miss);
  if (imagem == nullptr) *falta = describeMiss(miss);
  return imagem;
}

}  // namespace

bool imprimir(std::string const& arquivoDados,
              std::string const& arquivoConsultas, Console& console) {
  BucketFile dados;
  InputFile consultas;
  bool const dadosAbertos = dados.open(arquivoDados.c_str());
  bool const consultasAbertas = consultas.open(arquivoConsultas.c_str());
  if (!dadosAbertos) console.reportError(arquivoDados.c_str(), dados.error());
  if (!consultasAbertas) {
    console.reportError(arquivoConsultas.c_str(), consultas.error());
  }
  if (!dadosAbertos || !consultasAbertas) return false;

  OutputBuffer& out = console.out();
  out.append('\n');
  QueryReader pares(consultas);
  QueryWindow janela(pares, dados);
  QueryPair par;
  while (out.ok() && janela.next(&par)) {
    cabecalho(par.bucket, par.slot, out);
    char const* falta = nullptr;
    unsigned char const* imagem = lookup(dados, par, &falta);
    if (imagem != nullptr) {
      linhaRegistro(imagem, par.slot - 1, out);
    } else {
      linhaVazia(out);
      reportarFalta(par.bucket, par.slot, falta, console);
    }
  }
  bool const erroLeitura = pares.failed();
  consultas.close();
  dados.close();
  if (erroLeitura) {
    console.reportError(arquivoConsultas.c_str(), consultas.error());
    return false;
  }
  console.pause();
  return true;
}
