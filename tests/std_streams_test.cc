#include "port/std_streams.h"

#include <gtest/gtest.h>

#if defined(__unix__) || defined(__APPLE__)

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace acesso {
namespace {

// What a child process started with the given standard descriptors closed
// finds after the call: a bit for every check that failed, 0 when all hold.
int checkInChild(bool close_in, bool close_out, bool close_err) {
  pid_t const pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (close_in) close(0);
    if (close_out) close(1);
    if (close_err) close(2);
    prepareStandardStreams();
    int failed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
      if (fcntl(fd, F_GETFD) == -1) failed |= 1;
    }
    char c;
    if (close_in && read(0, &c, 1) != 0) failed |= 2;  // at its end
    // A closed output stays one that cannot be written.
    if (close_out && (write(1, "x", 1) != -1 || errno != EBADF)) failed |= 4;
    if (close_err && write(2, "x", 1) != 1) failed |= 8;  // dropped
    // The next file opened gets a descriptor of its own.
    int const next = open("/dev/null", O_RDONLY);
    if (next <= 2) failed |= 16;
    _exit(failed);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(StdStreamsTest, ClosedDescriptorsAreTakenByTheNullDevice) {
  struct Case {
    bool in, out, err;
  } const cases[] = {
      {false, false, false}, {true, false, false}, {false, true, false},
      {false, false, true},  {true, true, false},  {true, true, true},
      {false, true, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "closed: in " << c.in << " out " << c.out
                                    << " err " << c.err);
    EXPECT_EQ(checkInChild(c.in, c.out, c.err), 0);
  }
}

TEST(StdStreamsTest, WritingToAPipeWithoutReaderFailsInsteadOfKilling) {
  pid_t const pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    prepareStandardStreams();
    int ends[2];
    if (pipe(ends) != 0) _exit(2);
    close(ends[0]);
    bool const failed = write(ends[1], "x", 1) == -1 && errno == EPIPE;
    _exit(failed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(StdStreamsTest, OpenDescriptorsAreLeftAsTheyAre) {
  // The call ignores SIGPIPE; the tests after this one get the disposition
  // back as it was.
  struct sigaction pipe_before;
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &pipe_before), 0);
  int const before = fcntl(1, F_GETFL);
  prepareStandardStreams();
  EXPECT_EQ(fcntl(1, F_GETFL), before);
  EXPECT_EQ(sigaction(SIGPIPE, &pipe_before, nullptr), 0);
}

}  // namespace
}  // namespace acesso

#endif
