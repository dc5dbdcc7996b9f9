// SPDX-License-Identifier: MIT
// The program's two pauses, seen from outside: after the listing it waits
// for exactly two characters on standard input, one for each pause.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_runner.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
TEST(PauseTest, ProgramEndsAtTheSecondCharacterAndNotBefore) {
  std::string const record =
      "2020001 " + pad("Ana", 32) + " " + pad("Rua A", 32) + " 1";
  std::string const listing = record + "\n\n" + heading(1, 1) + record + " \n";
  struct Case {
    char const* keys;
    std::size_t taken;  // keys written when it ended; 2 for "a": at the end
  } const cases[] = {
      {"\n\nxyz", 2},  // Enter twice; the keys after them stay unread
      {"ab", 2},       // any two characters do
      {"a", 2},        // after one it waits, and ends at the input's end
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys of " << c.keys);
    TempDir root;
    fs::create_directory(root / "work");
    writeFile(root / "TORVA32.txt",
              recordLine("2020001", "Ana", "Rua A", '1') + "\n");
    writeFile(root / "TORVA33.TXT", "1 1");
    KeyedRun const run = runWithKeys(root / "work", listing.size(), c.keys);
    EXPECT_EQ(run.keys_taken, c.taken);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out, listing);
    EXPECT_EQ(run.result.err, "");
  }
}
#endif

}  // namespace

}  // namespace acesso
