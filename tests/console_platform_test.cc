// SPDX-License-Identifier: MIT
#include "port/console_platform.h"
#include "port/file_system.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "test_files.h"

namespace acesso {

namespace {

// path opened to write through the system's file system, unchanged where it
// is there; null when it cannot be opened.
std::unique_ptr<WritableFile> openFile(std::string const& path) {
  std::unique_ptr<WritableFile> file;
  (void)FileSystem::system().openToWrite(
      path.c_str(), WriteOpen::kUnchangedWithoutWaiting, &file);
  return file;
}

TEST(ConsolePlatformTest, TellsOneFileFromTwo) {
  TempDir dir;
  std::string const one = (dir / "one").string();
  std::string const two = (dir / "two").string();
  std::unique_ptr<WritableFile> first = openFile(one);
  std::unique_ptr<WritableFile> again = openFile(one);  // the same file
  std::unique_ptr<WritableFile> other = openFile(two);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(sameDestination(*first, *first));
  EXPECT_TRUE(sameDestination(*first, *again));
  EXPECT_FALSE(sameDestination(*first, *other));
  EXPECT_FALSE(sameDestination(*other, *again));
  EXPECT_TRUE(sameRegularFile(*first, *first));
  EXPECT_TRUE(sameRegularFile(*first, *again));
  EXPECT_FALSE(sameRegularFile(*first, *other));
  EXPECT_FALSE(sameRegularFile(*other, *again));
}

TEST(ConsolePlatformTest, TellsWhetherAStreamIsANamedFile) {
  TempDir dir;
  std::string const one = (dir / "one").string();
  std::string const two = (dir / "two").string();
  std::string const link = (dir / "link").string();
  std::unique_ptr<WritableFile> stream = openFile(one);
  ASSERT_NE(stream, nullptr);
  writeFile(two, "");
  std::filesystem::create_hard_link(one, link);
  EXPECT_TRUE(fileIsNamed(*stream, one.c_str()));
  EXPECT_TRUE(fileIsNamed(*stream, link.c_str()));
  EXPECT_FALSE(fileIsNamed(*stream, two.c_str()));
  EXPECT_FALSE(fileIsNamed(*stream, (dir / "none").string().c_str()));
  EXPECT_FALSE(fileIsNamed(*stream, dir.path().string().c_str()));
}

TEST(ConsolePlatformTest, ADeviceOrAPipeIsNoNamedFile) {
#ifdef _WIN32
  char const* const null_device = "NUL";
#else
  char const* const null_device = "/dev/null";
#endif
  std::unique_ptr<WritableFile> device = openFile(null_device);
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(fileIsNamed(*device, null_device));
  // One device, but no regular file: its error lines need no merging.
  EXPECT_FALSE(sameRegularFile(*device, *device));
#ifndef _WIN32
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string const name = "/dev/fd/" + std::to_string(ends[1]);
  std::unique_ptr<WritableFile> pipe_end = openFile(name);
  ASSERT_NE(pipe_end, nullptr);
  EXPECT_FALSE(fileIsNamed(*pipe_end, name.c_str()));
  EXPECT_FALSE(sameRegularFile(*pipe_end, *pipe_end));
  close(ends[1]);
  close(ends[0]);
#endif
}

// The user's character set as setlocale takes it from the environment
// (POSIX), or as the environment's LC_ALL, LC_CTYPE and LANG name the C
// locale (Windows, whose locale has no such setting); a file is no console,
// whose code page stays as it is.
TEST(ConsolePlatformTest, TellsWhetherTheUsersCharacterSetIsUtf8) {
  struct Case {
    char const* locale;
    bool utf8;
  } const cases[] = {{"C.UTF-8", true}, {"C", false}, {"POSIX", false}};
  TempDir dir;
  std::unique_ptr<WritableFile> const file = openFile((dir / "text").string());
  ASSERT_NE(file, nullptr);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.locale);
#ifdef _WIN32
    _putenv_s("LC_ALL", c.locale);
#else
    setenv("LC_ALL", c.locale, 1);
    // A static C library may load no locale: the C locale then stands.
    if (std::setlocale(LC_ALL, "") == nullptr) continue;
#endif
    EXPECT_EQ(userCharsetIsUtf8(*file), c.utf8);
  }
#ifdef _WIN32
  _putenv_s("LC_ALL", "");
#else
  unsetenv("LC_ALL");
  std::setlocale(LC_ALL, "C");
#endif
}

}  // namespace

}  // namespace acesso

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
    // Each stream tells whether it started closed, also after a second
    // call, which finds the null device in its place.
    prepareStandardStreams();
    if (startedClosed(StandardStream::kInput) != close_in ||
        startedClosed(StandardStream::kOutput) != close_out ||
        startedClosed(StandardStream::kError) != close_err) {
      failed |= 32;
    }
    // The next file opened gets a descriptor of its own.
    int const next = open("/dev/null", O_RDONLY);
    if (next <= 2) failed |= 16;
    _exit(failed);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ConsolePlatformTest, ClosedDescriptorsAreTakenByTheNullDevice) {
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

TEST(ConsolePlatformTest, WritingToAPipeWithoutReaderFailsInsteadOfKilling) {
  pid_t const pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // An ignored SIGPIPE is inherited through fork and would make the write fail with EPIPE
    // whatever the call did; the default action makes the test depend on the call.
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

TEST(ConsolePlatformTest, OpenDescriptorsAreLeftAsTheyAre) {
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
