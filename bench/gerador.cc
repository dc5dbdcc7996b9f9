/*
 * Writes invented student records and lookup pairs as text files. Each writer makes its own Saida
 * and its own Sorteio with a fixed seed, so one file's contents do not depend on another's having
 * been written. For each line it reserves room, formats straight into the buffer and commits the
 * length used, and it must end with fechar, which flushes the rest and reports late errors. The
 * pair writers number records as gerarAlunos orders them, three to a bucket. Failures to open or
 * write are thrown as std::runtime_error.
 */
#include "gerador.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// SplitMix64: a fixed sequence on every platform, unlike the standard
// distributions, whose output the library chooses.
class Sorteio {
 public:
  explicit Sorteio(std::uint64_t semente) : estado_(semente) {}
  std::uint64_t proximo() {
    // The state advances before the mixing, so the first value already differs from the plain
    // seed. Each call changes estado_, so an added or removed draw shifts all values after it.
    std::uint64_t z = (estado_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n) for n well below 2^64, as the benchmark's are.
  std::uint64_t abaixoDe(std::uint64_t n) { return proximo() % n; }

 private:
  std::uint64_t estado_;
};

constexpr char const* kNomes[] = {
    "Abelardo", "Berenice", "Custodio",   "Dalva",   "Evandro",
    "Filomena", "Gervasio", "Heloisa",    "Isaura",  "Jurandir",
    "Leocadia", "Matias",   "Nivalda",    "Orestes", "Perpetua",
    "Quiteria", "Rosalvo",  "Sebastiana", "Tadeu",   "Ubirajara"};
constexpr char const* kSobrenomes[] = {
    "Albuquerque", "Barreto",  "Cordeiro", "Damasceno", "Esteves",
    "Fagundes",    "Garrido",  "Holanda",  "Izidoro",   "Junqueira",
    "Lacerda",     "Meireles", "Nogueira", "Quaresma",  "Vasconcelos"};
constexpr char const* kRuas[] = {
    "Rua dos Ipes",      "Avenida das Mangueiras", "Travessa Aurora",
    "Rua do Cais",       "Alameda dos Buritis",    "Praca da Matriz",
    "Rua Sete Estrelas", "Estrada do Engenho"};

template <std::size_t N>
char const* escolher(char const* const (&lista)[N], Sorteio& sorteio) {
  // The index is below N by the remainder, and N is at least 1 since an array cannot be empty.
  return lista[sorteio.abaixoDe(N)];
}

// A file written through a 1 MiB buffer.
class Saida {
 public:
  explicit Saida(std::string const& path)
      : path_(path),
        file_(std::fopen(path.c_str(), "wb")),
        buffer_(new char[kTamanho]) {
    // A throw here means the destructor does not run, and there is no open file to close.
    if (file_ == nullptr) throw std::runtime_error("cannot create " + path);
  }
  ~Saida() {
    if (file_ != nullptr) std::fclose(file_);
  }
  // Room for n <= 4096 bytes; commit says how many were used.
  char* reserve(std::size_t n) {
    // usado_ never exceeds kTamanho as long as callers commit no more than they reserved, so the
    // subtraction cannot wrap. After a flush the whole buffer is free.
    if (kTamanho - usado_ < n) despejar();
    return buffer_.get() + usado_;
  }
  // Unchecked: n must not pass what the last reserve was asked for.
  void commit(std::size_t n) { usado_ += n; }
  void fechar() {
    despejar();
    int const falhou = std::fclose(file_);
    // Cleared even when fclose failed, because the stream may not be used or closed again after
    // that call.
    file_ = nullptr;
    if (falhou != 0) throw std::runtime_error("cannot write " + path_);
  }

 private:
  static constexpr std::size_t kTamanho = 1 << 20;
  void despejar() {
    // A short count means that part of the buffer was not accepted; usado_ is then left as it was
    // and the exception ends the writing.
    if (std::fwrite(buffer_.get(), 1, usado_, file_) != usado_) {
      throw std::runtime_error("cannot write " + path_);
    }
    usado_ = 0;
  }
  std::string path_;
  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t usado_ = 0;
};

// Copies text into [p, p + largura), padded with spaces.
void coluna(char* p, std::size_t largura, char const* texto) {
  std::size_t const n = std::strlen(texto);
  // "Rua do Cais 57" has 14 characters, so in a column of 32 it is followed by 18 spaces.
  std::size_t const k = n < largura ? n : largura;
  std::memcpy(p, texto, k);
  std::memset(p + k, ' ', largura - k);
}

}  // namespace

void gerarAlunos(std::string const& path, std::uint64_t n) {
  Saida saida(path);
  Sorteio sorteio(0x5eed0001u);
  for (std::uint64_t i = 0; i < n; ++i) {
    char nome[64];
    char endereco[64];
    std::snprintf(nome, sizeof nome, "%s %s %s", escolher(kNomes, sorteio),
                  escolher(kSobrenomes, sorteio),
                  escolher(kSobrenomes, sorteio));
    std::snprintf(endereco, sizeof endereco, "%s %u", escolher(kRuas, sorteio),
                  static_cast<unsigned>(1 + sorteio.abaixoDe(9999)));
    // One whole line: number in 0 to 6, name in 7 to 38, address in 39 to 70, digit in 71, line
    // end in 72. The order of filling matters, as the number's NUL lands on the name's first
    // column.
    char* p = saida.reserve(73);
    std::snprintf(p, 8, "%07u", static_cast<unsigned>(i % 10000000u));
    coluna(p + 7, 32, nome);
    coluna(p + 39, 32, endereco);
    p[71] = static_cast<char>('1' + sorteio.abaixoDe(9));
    p[72] = '\n';
    saida.commit(73);
  }
  saida.fechar();
}

void gerarConsultas(std::string const& path, std::uint64_t n, std::uint64_t m) {
  Saida saida(path);
  Sorteio sorteio(0x5eed0002u);
  for (std::uint64_t j = 0; j < m; ++j) {
    // Drawn with replacement, so the same record may be asked for more than once. n must be at
    // least 1 whenever m is not 0.
    std::uint64_t const registro = sorteio.abaixoDe(n);
    char* p = saida.reserve(32);
    // The longest line, with a 64-bit n, is a slot digit, a space, 19 digits and a line end, which
    // fits the 32 bytes.
    int const escritos = std::snprintf(
        p, 32, "%u %llu\n", static_cast<unsigned>(registro % 3 + 1),
        static_cast<unsigned long long>(registro / 3 + 1));
    saida.commit(static_cast<std::size_t>(escritos));
  }
  saida.fechar();
}

void gerarFaltas(std::string const& path, std::uint64_t n, std::uint64_t m) {
  Saida saida(path);
  Sorteio sorteio(0x5eed0003u);
  // Same grouping as in gerarConsultas: with n = 10 the records fill buckets 1 to 4, so (10 + 2) /
  // 3 = 4 is the last one in use.
  std::uint64_t const buckets = (n + 2) / 3;
  for (std::uint64_t j = 0; j < m; ++j) {
    std::uint64_t const registro = sorteio.abaixoDe(n > 0 ? n : 1);
    char* p = saida.reserve(32);
    // Shifts a valid address past the end: with n = 10, record 9 gives slot 1 and bucket 4 + 1 + 3
    // = 8. Buckets thus run from buckets + 1 to at most twice buckets when n is not 0.
    int const escritos = std::snprintf(
        p, 32, "%u %llu\n", static_cast<unsigned>(registro % 3 + 1),
        static_cast<unsigned long long>(buckets + 1 + registro / 3));
    saida.commit(static_cast<std::size_t>(escritos));
  }
  saida.fechar();
}
