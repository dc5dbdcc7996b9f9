// Fuzz target: the whole run in-process, the load (executarCarga) and then
// the listing (imprimir), on a student file and a query file split from one
// input. The first byte, when not 0, cuts that many bytes off the end of the
// data file between the two phases, as if something had damaged it.
//
// Input: <cut byte> <student file> [0x01 <query file>]
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bucket_format.h"
#include "carga.h"
#include "console.h"
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "imprimir.h"
#include "output_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::size_t const cut = data[0];
  std::uint8_t const* alunos = data + 1;
  std::uint8_t const* end = data + size;
  std::uint8_t const* separator = static_cast<std::uint8_t const*>(
      std::memchr(alunos, 0x01, static_cast<std::size_t>(end - alunos)));
  std::uint8_t const* consultas = separator != nullptr ? separator + 1 : end;
  std::uint8_t const* alunos_end = separator != nullptr ? separator : end;

  static std::string const arquivo_alunos = scratchPath("alunos");
  static std::string const arquivo_dados = scratchPath("dados");
  static std::string const arquivo_consultas = scratchPath("consultas");
  writeScratch(arquivo_alunos, alunos,
               static_cast<std::size_t>(alunos_end - alunos));
  writeScratch(arquivo_consultas, consultas,
               static_cast<std::size_t>(end - consultas));

  // The text goes nowhere: only what the run does to memory is watched.
  static std::FILE* const nowhere = std::fopen("/dev/null", "w");
  static std::FILE* const nothing = std::fopen("/dev/null", "r");
  check(nowhere != nullptr && nothing != nullptr, "/dev/null");
  OutputBuffer out(nowhere);
  Console console(out, nowhere, nothing);

  check(executarCarga(arquivo_alunos.c_str(), arquivo_dados.c_str(), console),
        "the load failed");
  std::uintmax_t const bytes = std::filesystem::file_size(arquivo_dados);
  check(bytes % TAMANHO_BUCKET == 0, "the data file holds a part of a bucket");
  if (cut != 0) {
    std::filesystem::resize_file(arquivo_dados, bytes > cut ? bytes - cut : 0);
  }
  check(imprimir(arquivo_dados, arquivo_consultas, console),
        "the listing failed");
  check(console.finishOutput(), "the output failed");
  return 0;
}
