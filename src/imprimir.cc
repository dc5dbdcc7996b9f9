#include "imprimir.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bucket.h"
#include "bucket_file.h"
#include "bucket_format.h"
#include "decimal.h"
#include "escape.h"
#include "input_file.h"
#include "query_reader.h"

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
  char mensagem[128];
  std::snprintf(mensagem, sizeof mensagem, "Bucket %d Slot %d: %s",
                static_cast<int>(bucket), static_cast<int>(slot), razao);
  console.report(mensagem);
}

// One warning line for each kind of input that the reading left unread: the
// item where it stopped, or a last number without its pair.
void warnUnread(QueryReader const& reader, char const* name, Console& console) {
  QueryReader::Stop const stop = reader.stop();
  if (stop == QueryReader::Stop::kNotANumber ||
      stop == QueryReader::Stop::kOutOfRange) {
    std::string message = "reading stops at '";
    appendEscaped(&message, reader.item());
    message += reader.itemCut() ? "'..." : "'";
    message += stop == QueryReader::Stop::kOutOfRange
                   ? ": a number outside the 32-bit range"
                   : ": not an integer";
    console.warn(name, reader.stopLine(), message);
  }
  if (reader.loneNumberLine() != 0) {
    console.warn(name, reader.loneNumberLine(),
                 "a single number at the end has no pair and is ignored");
  }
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
  // Pairs are read up to kAntecipacao ahead of the one being listed, and the
  // file is told of each when it is read, so that the waits for the slots'
  // memory overlap instead of adding up.
  constexpr std::size_t kAntecipacao = 16;
  struct Par {
    std::int32_t slot;
    std::int32_t bucket;
  } janela[kAntecipacao];
  std::size_t lidos = 0;
  std::size_t listados = 0;
  bool fimDosPares = false;
  while (out.ok()) {
    while (!fimDosPares && lidos - listados < kAntecipacao) {
      Par& par = janela[lidos % kAntecipacao];
      if (!pares.next(&par.slot, &par.bucket)) {
        fimDosPares = true;
      } else {
        if (par.slot >= 1 && par.slot <= SLOTS_POR_BUCKET) {
          dados.willRead(par.bucket, par.slot - 1);
        }
        ++lidos;
      }
    }
    if (listados == lidos) break;
    Par const par = janela[listados++ % kAntecipacao];
    std::int32_t const s = par.slot;
    std::int32_t const b = par.bucket;
    cabecalho(b, s, out);
    if (s < 1 || s > SLOTS_POR_BUCKET) {
      linhaVazia(out);
      reportarFalta(b, s, "slot numbers are 1 to 3", console);
      continue;
    }
    BucketFile::Miss falta;
    unsigned char const* imagem = dados.read(b, &falta);
    if (imagem == nullptr) {
      linhaVazia(out);
      reportarFalta(b, s, describeMiss(falta), console);
      continue;
    }
    linhaRegistro(imagem, s - 1, out);
  }
  bool const erroLeitura = pares.failed();
  consultas.close();
  dados.close();
  if (erroLeitura) {
    console.reportError(arquivoConsultas.c_str(), consultas.error());
    return false;
  }
  // Only a listing that ran to its end tells what it left unread.
  if (out.ok()) warnUnread(pares, arquivoConsultas.c_str(), console);
  console.pause();
  return true;
}
