// SPDX-License-Identifier: MIT
#include "generator.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// SplitMix64: a fixed sequence on every platform, unlike the standard
// distributions, whose output the library chooses.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The step is odd, so the state passes through all 2^64 values before it repeats; the lines
    // below only mix a copy of it.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n) for n well below 2^64, as the benchmark's are.
  std::uint64_t below(std::uint64_t n) { return next() % n; }

 private:
  std::uint64_t state_;
};

constexpr char const* kFirstNames[] = {
    "Abelardo", "Berenice", "Custodio",   "Dalva",   "Evandro",
    "Filomena", "Gervasio", "Heloisa",    "Isaura",  "Jurandir",
    "Leocadia", "Matias",   "Nivalda",    "Orestes", "Perpetua",
    "Quiteria", "Rosalvo",  "Sebastiana", "Tadeu",   "Ubirajara"};
constexpr char const* kSurnames[] = {
    "Albuquerque", "Barreto",  "Cordeiro", "Damasceno", "Esteves",
    "Fagundes",    "Garrido",  "Holanda",  "Izidoro",   "Junqueira",
    "Lacerda",     "Meireles", "Nogueira", "Quaresma",  "Vasconcelos"};
constexpr char const* kStreets[] = {
    "Rua dos Ipes",      "Avenida das Mangueiras", "Travessa Aurora",
    "Rua do Cais",       "Alameda dos Buritis",    "Praca da Matriz",
    "Rua Sete Estrelas", "Estrada do Engenho"};

template <std::size_t N>
char const* pick(char const* const (&choices)[N], Random& random) {
  return choices[random.below(N)];
}

// A file written through a 1 MiB buffer.
class BufferedFile {
 public:
  explicit BufferedFile(std::string const& path)
      : path_(path),
        file_(std::fopen(path.c_str(), "wb")),
        buffer_(new char[kBufferSize]) {
    // When this throws, the destructor does not run, but buffer_ is already a complete member and
    // is freed.
    if (file_ == nullptr) throw std::runtime_error("cannot create " + path);
  }
  ~BufferedFile() {
    // Reached with a file still open only when close was not called, as after an exception. What
    // is left in buffer_ is then dropped, so a writer must call close to get its last bytes out.
    if (file_ != nullptr) std::fclose(file_);
  }
  // Room for n <= 4096 bytes; commit says how many were used.
  char* reserve(std::size_t n) {
    // reserve does not advance used_: until commit, a second reserve may hand out the same bytes
    // again, or the buffer's start after a flush.
    if (kBufferSize - used_ < n) flushBuffer();
    return buffer_.get() + used_;
  }
  void commit(std::size_t n) { used_ += n; }
  void close() {
    flushBuffer();
    int const falhou = std::fclose(file_);
    // Cleared before the check, so that the destructor does not close the file a second time when
    // this throws.
    file_ = nullptr;
    if (falhou != 0) throw std::runtime_error("cannot write " + path_);
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;
  void flushBuffer() {
    // With nothing buffered both sides are 0, so an empty file passes.
    if (std::fwrite(buffer_.get(), 1, used_, file_) != used_) {
      throw std::runtime_error("cannot write " + path_);
    }
    used_ = 0;
  }
  std::string path_;
  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

// Copies text into [p, p + width), padded with spaces.
void coluna(char* p, std::size_t width, char const* text) {
  std::size_t const n = std::strlen(text);
  // Longer text is cut: "Sebastiana Albuquerque Albuquerque" has 34 characters and loses its last
  // two in a column of 32. No terminator is written.
  std::size_t const k = n < width ? n : width;
  std::memcpy(p, text, k);
  std::memset(p + k, ' ', width - k);
}

// Writes the n characters at text to p in UTF-8, the first `accents` of
// its letters a, e, o and c accented; returns the bytes written.
std::size_t accentColumns(char* p, char const* text, std::size_t n,
                          int accents) {
  char* const start = p;
  for (std::size_t i = 0; i < n; ++i) {
    char const* accented = nullptr;
    // Once accents reaches 0 the switch sees '\0', and the rest is copied unchanged. Capitals
    // never match: "Abelardo" with 2 accents becomes "Abélãrdo", 10 bytes for 8 characters.
    switch (accents > 0 ? text[i] : '\0') {
      case 'a': accented = "\xc3\xa3"; break;
      case 'e': accented = "\xc3\xa9"; break;
      case 'o': accented = "\xc3\xb3"; break;
      case 'c': accented = "\xc3\xa7"; break;
      default: break;
    }
    if (accented == nullptr) {
      *p++ = text[i];
      continue;
    }
    *p++ = accented[0];
    *p++ = accented[1];
    --accents;
  }
  return static_cast<std::size_t>(p - start);
}

}  // namespace

void writeStudentFile(std::string const& path, std::uint64_t n,
                      bool accented) {
  BufferedFile output(path);
  Random random(0x5eed0001u);
  for (std::uint64_t i = 0; i < n; ++i) {
    char nome[64];
    char endereco[64];
    std::snprintf(nome, sizeof nome, "%s %s %s", pick(kFirstNames, random),
                  pick(kSurnames, random), pick(kSurnames, random));
    std::snprintf(endereco, sizeof endereco, "%s %u", pick(kStreets, random),
                  static_cast<unsigned>(1 + random.below(9999)));
    // 7 digits, two columns of 32, one digit and the line end make 73 bytes.
    char* p = output.reserve(73);
    // The terminator lands on p[7], which the name column then overwrites, so the number must be
    // written first.
    std::snprintf(p, 8, "%07u", static_cast<unsigned>(i % 10000000u));
    coluna(p + 7, 32, nome);
    coluna(p + 39, 32, endereco);
    p[71] = static_cast<char>('1' + random.below(9));
    p[72] = '\n';
    if (accented) {
      // The accented line grows by up to 3 bytes, to 76, and is built apart because its source is
      // still in the output buffer. The plain line was never committed, so the second reserve lets
      // the longer one replace it.
      char line[80];
      std::memcpy(line, p, 7);
      std::size_t k = 7 + accentColumns(line + 7, p + 7, 32, 2);
      k += accentColumns(line + k, p + 39, 32, 1);
      line[k++] = p[71];
      line[k++] = '\n';
      p = output.reserve(k);
      std::memcpy(p, line, k);
      output.commit(k);
      continue;
    }
    output.commit(73);
  }
  output.close();
}

void writeQueryFile(std::string const& path, std::uint64_t n, std::uint64_t m) {
  BufferedFile output(path);
  Random random(0x5eed0002u);
  for (std::uint64_t j = 0; j < m; ++j) {
    std::uint64_t const record = random.below(n);
    char* p = output.reserve(32);
    // Three records share a bucket, and both numbers count from 1: record 7 gives slot 2, bucket
    // 3. The returned length leaves out the terminator, which the next line overwrites.
    int const escritos =
        std::snprintf(p, 32, "%u %llu\n", static_cast<unsigned>(record % 3 + 1),
                      static_cast<unsigned long long>(record / 3 + 1));
    output.commit(static_cast<std::size_t>(escritos));
  }
  output.close();
}

void writeMissQueryFile(std::string const& path, std::uint64_t n,
                        std::uint64_t m) {
  BufferedFile output(path);
  Random random(0x5eed0003u);
  // Rounded up, so a partly filled last bucket counts: 7 records take 3 buckets, and the misses
  // then name buckets 4 to 6.
  std::uint64_t const buckets = (n + 2) / 3;
  for (std::uint64_t j = 0; j < m; ++j) {
    // below divides by its argument, so with no records 1 stands in, and each pair is "1 1".
    std::uint64_t const record = random.below(n > 0 ? n : 1);
    char* p = output.reserve(32);
    int const escritos = std::snprintf(
        p, 32, "%u %llu\n", static_cast<unsigned>(record % 3 + 1),
        static_cast<unsigned long long>(buckets + 1 + record / 3));
    output.commit(static_cast<std::size_t>(escritos));
  }
  output.close();
}
