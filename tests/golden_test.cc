// SPDX-License-Identifier: MIT
// The sample files run through the whole program and checked against images
// written by hand: the data file byte for byte, and the console text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "annotated_hex.h"
#include "program_runner.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

fs::path const kSource = ACESSO_SOURCE_DIR;

std::string withCrLf(std::string const& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

TEST(GoldenTest, SampleGivesTheHandWrittenDataFileAndListing) {
  std::string const data =
      bytesFromAnnotatedHex(readFile(kSource / "tests/golden/sample.dsk.hex"));
  ASSERT_EQ(data.size(), 5u * 268);
  std::string const listing = readFile(kSource / "tests/golden/sample.out");
  std::string const errors = readFile(kSource / "tests/golden/sample.err");
  std::string const students = readFile(kSource / "sample/TORVA32.txt");
  std::string const queries = readFile(kSource / "sample/TORVA33.TXT");

  struct Case {
    char const* what;
    std::string students;
    std::string queries;
  } const cases[] = {
      {"LF, as shipped", students, queries},
      {"CR LF", withCrLf(students), withCrLf(queries)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    fs::create_directory(root / "work");
    writeFile(root / "TORVA32.txt", c.students);
    writeFile(root / "TORVA33.TXT", c.queries);
    RunResult const r = runProgram(root / "work");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, listing);
    EXPECT_EQ(r.err, errors);
    std::string const written = readFile(root / "AcessoDireto.dsk");
    EXPECT_EQ(firstDifference(written, data), "none");
  }
}

}  // namespace

}  // namespace acesso
