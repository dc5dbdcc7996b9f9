// SPDX-License-Identifier: MIT
// acesso-bench-files N M DIR [accented]: writes the benchmark's student file
// of N records (DIR/TORVA32.txt; with "accented", the same records with
// accents, in UTF-8 aligned by characters) and its query file of M found
// pairs (DIR/TORVA33.TXT), and makes DIR/work, where the program is started
// on them; for runs of the program under other tools, such as callgrind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include "generator.h"

namespace {

bool parseCount(char const* text, std::uint64_t& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0' && text[0] != '-';
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t n = 0;
  std::uint64_t m = 0;
  bool const accented = argc == 5 && std::strcmp(argv[4], "accented") == 0;
  if ((argc != 4 && !accented) || !parseCount(argv[1], n) ||
      !parseCount(argv[2], m)) {
    std::fprintf(stderr, "usage: acesso-bench-files N M DIR [accented]\n");
    return 2;
  }
  if (n == 0 && m != 0) {
    std::fprintf(stderr,
                 "acesso-bench-files: queries need at least one record\n");
    return 2;
  }
  try {
    std::filesystem::path const dir = argv[3];
    std::filesystem::create_directories(dir / "work");
    writeStudentFile((dir / "TORVA32.txt").string(), n, accented);
    writeQueryFile((dir / "TORVA33.TXT").string(), n, m);
  } catch (std::exception const& e) {
    std::fprintf(stderr, "acesso-bench-files: %s\n", e.what());
    return 1;
  }
  return 0;
}
