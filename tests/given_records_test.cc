// SPDX-License-Identifier: MIT
// The records given to acesso-edit, from arguments and from a file of
// lines: a cap on how many one call takes, refused before more are read.
#include "edit/given_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "io/input_file.h"
#include "test_files.h"

namespace acesso {
namespace {

// Checks that the cap on records holds alike for lines read from a file and for records given as
// arguments. The lines built here differ in their leading number, which keeps its seven digits for
// k from 0 to 89, as in 2021010 for 0. The test gives the same lines to both readers and compares
// their results, messages and kept records.
std::string lineOf(int k) {
  return "20210" + std::to_string(10 + k) +
         "Aluna Inventada                 Rua do Cais 3                   4";
}

TEST(GivenRecordsTest, PastTheCapNothingMoreIsReadAndTheCallIsRefused) {
  struct Case {
    int lines;
    bool taken;  // all lines were taken
  };
  // Two lines just fill the cap, three are the first count past it, and fifty must be refused in
  // the same way as three.
  Case const cases[] = {{1, true}, {2, true}, {3, false}, {50, false}};
  std::size_t const cap = 2;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.lines);
    std::vector<std::string> lines;
    std::string text;
    for (int k = 0; k < c.lines; ++k) {
      lines.push_back(lineOf(k));
      text += lineOf(k) + "\n";
    }
    TempDir dir;
    writeFile(dir / "lines.txt", text);
    InputFile input;
    ASSERT_TRUE(input.open((dir / "lines.txt").string().c_str(),
                           InputFile::ByteOrderMark::kSkipped)
                    .ok());
    ConsoleCapture from_file;
    ConsoleCapture from_arguments;
    std::vector<GivenRecord> read;
    std::vector<GivenRecord> given;
    EXPECT_EQ(readRecordLines(from_file.console(), input, "lines.txt",
                              Encoding::kAuto, cap, &read),
              c.taken);
    EXPECT_EQ(readGivenRecords(from_arguments.console(), lines,
                               Encoding::kAuto, &given, cap),
              c.taken);
    std::string const says =
        "one call adds at most 2 records, and nothing is changed";
    for (std::string const& err : {from_file.err(), from_arguments.err()}) {
      EXPECT_EQ(err.find(says) != std::string::npos, !c.taken) << err;
    }
    EXPECT_EQ(from_file.err().find("lines.txt:3: ") != std::string::npos,
              !c.taken)
        << from_file.err();
    // A refused call still leaves the records up to the cap in the vector, so its size alone does
    // not tell a refusal.
    EXPECT_EQ(read.size(), c.taken ? lines.size() : cap);
    EXPECT_EQ(given.size(), c.taken ? lines.size() : cap);
  }
}

}  // namespace
}  // namespace acesso
