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

// Runs the program without options on the sample files and compares status, both output streams
// and the data file with stored expectations. The program starts in "work" and takes its inputs
// from, and leaves its data file in, the directory above. LF and CR LF inputs share one set of
// expectations, so the line ends must not affect the result.
fs::path const kSource = ACESSO_SOURCE_DIR;

// Expects text with bare LF: a CR LF already present would become CR CR LF.
std::string withCrLf(std::string const& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// A terminal's tab stops, every eight columns.
std::string expandTabs(std::string const& text) {
  std::string shown;
  std::size_t column = 0;
  for (char c : text) {
    if (c == '\t') {
      do {
        shown += ' ';
      } while (++column % 8 != 0);
    } else {
      shown += c;
      column = c == '\n' ? 0 : column + 1;
    }
  }
  return shown;
}

// The README's sample run is the golden text as a terminal shows it: the
// listing with its tabs expanded, the miss lines among it in their order,
// and the two prompts at the end.
TEST(GoldenTest, ReadmeShowsTheSampleRun) {
  std::string const readme = readFile(kSource / "README.md");
  std::string const start = "$ ../../acesso-direto\n";
  std::size_t const from = readme.find(start);
  ASSERT_NE(from, std::string::npos);
  std::size_t const to = readme.find("```", from);
  ASSERT_NE(to, std::string::npos);
  std::string const block =
      readme.substr(from + start.size(), to - from - start.size());

  std::string listing, errors, rest;
  std::size_t at = 0;
  while (at < block.size()) {
    std::size_t const end = block.find('\n', at);
    std::string const line = block.substr(at, end + 1 - at);
    at = end + 1;
    if (line.rfind("acesso-direto: ", 0) == 0) {
      errors += line;
    } else if (line.rfind("Press Enter to ", 0) == 0) {
      rest += line;
    } else {
      EXPECT_EQ(rest, "") << "the listing goes on after a prompt";
      listing += line;
    }
  }
  EXPECT_EQ(listing, expandTabs(readFile(kSource / "tests/golden/sample.out")));
  EXPECT_EQ(errors, readFile(kSource / "tests/golden/sample.err"));
  EXPECT_EQ(rest, "Press Enter to continue... \nPress Enter to exit... \n");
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
