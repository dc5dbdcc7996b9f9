// The program's two pauses, seen from outside: it waits for exactly two
// characters on standard input after the listing, one for each pause.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_runner.h"
#include "test_files.h"
#include "test_text.h"

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
TEST(PauseTest, ProgramEndsAtTheSecondCharacterAndNotBefore) {
  TempDir root;
  fs::create_directory(root / "work");
  std::string const line = recordLine("2020001", "Ana", "Rua A", '1');
  writeFile(root / "TORVA32.txt", line + "\n");
  writeFile(root / "TORVA33.TXT", "1 1");
  std::string const listing = "2020001 " + pad("Ana", 32) + " " +
                              pad("Rua A", 32) + " 1\n\n" + heading(1, 1) +
                              "2020001 " + pad("Ana", 32) + " " +
                              pad("Rua A", 32) + " 1 \n";

  // Enter twice, and then keys that the program must leave unread.
  KeyedRun const run = runWithKeys(root / "work", listing.size(), "\n\nxyz");
  EXPECT_EQ(run.keys_taken, 2u);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.out, listing);
  EXPECT_EQ(run.result.err, "");

  // Any two characters do; after a single one it waits for the input's end.
  struct Case {
    char const* keys;
    std::size_t taken;
  } const cases[] = {{"ab", 2}, {"a", 2}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.keys);
    KeyedRun const keyed = runWithKeys(root / "work", listing.size(), c.keys);
    EXPECT_EQ(keyed.keys_taken, c.taken);
    EXPECT_EQ(keyed.result.status, 0);
    EXPECT_EQ(keyed.result.out, listing);
  }
}
#endif

}  // namespace
