// SPDX-License-Identifier: MIT
// Both programs in the smallest address spaces, from below the one in which
// the C++ runtime itself loads: every run either never starts (the system's
// loader fails, status 127), says it is out of memory with status 1 and
// leaves the old data file, or runs as without a limit. None ends on a
// signal, and none by std::terminate.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_runner.h"
#include "program_tree.h"
#include "sanitizers.h"
#include "test_files.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

constexpr char kOldData[] = "the old data file, which is not a bucket image";

class SmallestAddressSpaceTest : public ProgramTree {};

TEST_F(SmallestAddressSpaceTest, EveryLimitEndsCleanly) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows sets no address-space limit on a process";
#else
  if (std::string const why = whyNoAddressSpaceLimit(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  std::string students;
  for (int n = 1; n <= 30; ++n) {
    students +=
        recordLine(std::to_string(2000000 + n), "Aluno", "Rua", '1') + "\n";
  }
  writeFile(student_file(), students);
  writeFile(query_file(), "1 1 2 10\n");
  RunOptions unlimited;
  RunResult const reference = runProgram(work(), unlimited);
  ASSERT_EQ(reference.status, 0);
  std::string const data = readFile(data_file());
  RunOptions inspect_unlimited;
  inspect_unlimited.program = ACESSO_INSPECT_PROGRAM;
  inspect_unlimited.args = {"../AcessoDireto.dsk"};
  RunResult const inspected = runProgram(work(), inspect_unlimited);
  ASSERT_EQ(inspected.status, 0);

  struct Program {
    char const* name;
    std::string path;
    RunResult const& reference;
  } const programs[] = {
      {"acesso-direto", "", reference},
      {"acesso-inspect", ACESSO_INSPECT_PROGRAM, inspected},
  };
  for (Program const& program : programs) {
    SCOPED_TRACE(program.name);
    int loaded = 0;   // runs that got as far as the program's own code
    int starved = 0;  // of those, the runs out of memory
    // From 4 MiB, where no C++ program loads, to 9 MiB more than this
    // build needs to start (some 16 MiB), in steps of 32 KiB: the limits at
    // which the runtime loads and then runs short lie between, wherever
    // this system's libraries put them.
    std::uint64_t const starts = startingAddressSpace(program.path);
    ASSERT_GT(starts, 0u) << "the program starts in no address space";
    std::uint64_t const last = (starts >> 10) + 9 * 1024;
    for (std::uint64_t kib = 4096; kib <= last; kib += 32) {
      SCOPED_TRACE(std::to_string(kib) + " KiB");
      writeFile(data_file(), program.path.empty() ? kOldData : data);
      RunOptions options;
      options.program = program.path;
      if (!program.path.empty()) options.args = {"../AcessoDireto.dsk"};
      options.address_space_limit = kib << 10;
      RunResult const r = runProgram(work(), options);
      EXPECT_EQ(r.signal, 0) << r.err;
      EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
      if (r.status == 127) continue;  // the loader failed, or the exec
      ++loaded;
      if (r.status == 0) {
        EXPECT_EQ(r.out, program.reference.out);
        continue;
      }
      ++starved;
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, std::string(program.name) + ": out of memory\n");
      EXPECT_EQ(r.out, "");
      if (program.path.empty()) {
        EXPECT_EQ(readFile(data_file()), kOldData);
      }
    }
    EXPECT_GT(starved, 0) << "no limit starved the program";
    EXPECT_GT(loaded, starved) << "no limit let the program run";
  }
#endif
}

}  // namespace

}  // namespace acesso
