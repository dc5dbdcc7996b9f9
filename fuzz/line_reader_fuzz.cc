// Fuzz target: any bytes as a student file, read line by line through an
// InputFile whose block size the first byte chooses, so that line ends, CR
// LF pairs and NUL bytes fall across block ends. Every line must be what a
// plain split of the bytes gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "extrair_aluno.h"
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "input_file.h"
#include "line_reader.h"

namespace {

// The next line of text from *pos as the program uses it: up to LF, without
// a CR before the LF or the end, cut at the first NUL and at 72 bytes.
std::string_view nextLine(std::string_view text, std::size_t* pos) {
  std::size_t lf = text.find('\n', *pos);
  if (lf == std::string_view::npos) lf = text.size();
  std::string_view line = text.substr(*pos, lf - *pos);
  *pos = lf + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  line = line.substr(0, line.find('\0'));
  return line.substr(0, COMPRIMENTO_LINHA);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::size_t const block = blockSizeFrom(data[0]);
  std::string_view const text(reinterpret_cast<char const*>(data + 1),
                              size - 1);
  static std::string const path = scratchPath("alunos");
  writeScratch(path, data + 1, size - 1);

  InputFile input(block);
  check(input.open(path.c_str()), "open");
  LineReader lines(input);
  std::size_t pos = 0;
  std::string_view line;
  while (lines.next(&line)) {
    check(pos < text.size(), "a line after the end");
    check(line == nextLine(text, &pos), "line");
  }
  check(pos >= text.size(), "lines lost before the end");
  check(!input.failed(), "read error");
  return 0;
}
