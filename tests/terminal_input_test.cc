// SPDX-License-Identifier: MIT
// A student file that is a terminal which hangs up, run in temporary trees:
// the read error ends the load as a failure wherever in the file it comes,
// after the empty line that ends the records too, and the old data file
// stays. POSIX only: the terminal is a pseudo-terminal whose other end the
// test closes.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "io/input_file.h"
#include "program_runner.h"
#include "program_tree.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

constexpr char kOldData[] = "the old data file, which is not a bucket image";

class TerminalInputTest : public ProgramTree {};

TEST_F(TerminalInputTest, TerminalThatHangsUpFailsTheLoad) {
  std::string const records = recordLine("2000001", "Ana", "Rua 1", '1') +
                              "\n" +
                              recordLine("2000002", "Bia", "Rua 2", '2') + "\n";
  std::string const echo = "2000001 " + pad("Ana", 32) + " " +
                           pad("Rua 1", 32) + " 1\n" + "2000002 " +
                           pad("Bia", 32) + " " + pad("Rua 2", 32) + " 2\n";
  // Lines after the empty line, past the load's first read block.
  std::string unloaded;
  while (unloaded.size() < 2 * InputFile::kDefaultBufferSize) {
    unloaded += std::string(71, 'x') + "\n";
  }
  struct Case {
    char const* what;
    std::string typed;
    std::string out;
  } const cases[] = {
      // A terminal gives a line a read, and the load echoes each line as
      // it comes: the records are echoed before the hang-up ends the load.
      {"before any empty line", records, echo},
      {"just after the empty line", records + "\n", echo},
      // The error comes where the load reads on to count the lines after
      // the empty line.
      {"far after the empty line", records + "\n" + unloaded, echo},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(query_file(), "1 1\n");
    writeFile(data_file(), kOldData);
    int const master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string const terminal = ptsname(master);
    // The test's own end keeps the lines typed ahead until the program
    // reads them. The program inherits neither end: it would keep the
    // terminal from hanging up.
    int const own = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    ASSERT_EQ(fcntl(master, F_SETFD, FD_CLOEXEC), 0);
    // No echo, which nobody reads.
    termios mode;
    ASSERT_EQ(tcgetattr(own, &mode), 0);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(tcsetattr(own, TCSANOW, &mode), 0);
    RunOptions options;
    options.args = {"--students=" + terminal};
    StartedProgram program(work(), options);
    // Typed while the program reads: more than the terminal holds waits
    // for the program to take it.
    for (std::size_t done = 0; done < c.typed.size();) {
      ssize_t const n =
          write(master, c.typed.data() + done, c.typed.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<std::size_t>(n);
    }
    // The hang-up is an error only for a read under way: wait until the
    // program has taken every line, echoed what it echoes, and sleeps in
    // the next read. The terminal hands typed bytes on a little later than
    // the write returns, so the wait ends only once all of that has held
    // for a tenth of a second.
    int steady = 0;
    for (int tries = 0; tries < 20000 && steady < 100; ++tries) {
      int waiting = -1;
      bool const taken = ioctl(own, FIONREAD, &waiting) == 0 && waiting == 0 &&
                         program.outputSize() == c.out.size() &&
                         processState(program.pid()) == 'S';
      steady = taken ? steady + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(own);
    close(master);
    ASSERT_TRUE(program.endsWithin(60));
    RunResult const r = program.wait();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err,
              "acesso-direto: " + terminal + ": " + std::strerror(EIO) + "\n");
    EXPECT_EQ(readFile(data_file()), kOldData);
  }
}

}  // namespace

}  // namespace acesso
