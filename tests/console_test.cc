// SPDX-License-Identifier: MIT
#include "io/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "io/output_buffer.h"
#include "stdio_file.h"
#include "test_files.h"

namespace acesso {

namespace {

// What the file holds now, from its start.
std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  int c;
  while ((c = std::getc(file)) != EOF) text += static_cast<char>(c);
  std::fseek(file, 0, SEEK_END);
  return text;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = temporaryFile();
    err_ = temporaryFile();
    in_ = temporaryFile();
    ASSERT_NE(out_, nullptr);
    ASSERT_NE(err_, nullptr);
    ASSERT_NE(in_, nullptr);
  }
  void TearDown() override {
    std::fclose(out_);
    std::fclose(err_);
    std::fclose(in_);
  }

  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  std::FILE* in_ = nullptr;
};

TEST_F(ConsoleTest, InterleavedLinesComeRightAfterThePendingOutput) {
  StdioWritableFile buffer_file(out_);
  OutputBuffer buffer(buffer_file);
  StdioWritableFile err_file(err_, "standard error");
  StdioReadableFile in_file(in_);
  Console console(kProgramName, buffer, err_file, in_file, true);
  buffer.append("record\n", 7);
  console.report("miss");
  EXPECT_EQ(contents(out_), "record\n");
  EXPECT_EQ(contents(err_), "acesso-direto: miss\n");
}

TEST_F(ConsoleTest, GatheredLinesWaitAndLeaveTheOutputPending) {
  StdioWritableFile buffer_file(out_);
  OutputBuffer buffer(buffer_file);
  {
    StdioWritableFile err_file(err_, "standard error");
    StdioReadableFile in_file(in_);
    Console console(kProgramName, buffer, err_file, in_file, false);
    buffer.append("record\n", 7);
    console.report("first");
    console.report("second");
    EXPECT_EQ(contents(out_), "");  // not flushed for the lines
    EXPECT_EQ(contents(err_), "");
    console.pause(Console::Pause::kContinue);  // shows both before it waits
    EXPECT_EQ(contents(out_), "record\n");
    EXPECT_EQ(contents(err_), "acesso-direto: first\nacesso-direto: second\n");
    console.report("third");
    console.report(Status::Error(ENOENT, "file"));  // a failure shows at once
    EXPECT_EQ(contents(err_),
              "acesso-direto: first\nacesso-direto: second\n"
              "acesso-direto: third\nacesso-direto: file: " +
                  std::string(std::strerror(ENOENT)) + "\n");
    console.report("last");
  }
  // The end of the console writes what is left.
  EXPECT_EQ(contents(err_).substr(contents(err_).size() - 20),
            "acesso-direto: last\n");
}

TEST_F(ConsoleTest, GatheredLinesBeyondTheBlockAreWrittenWhole) {
  StdioWritableFile buffer_file(out_);
  OutputBuffer buffer(buffer_file);
  std::string const message(200, 'm');
  std::string expected;
  {
    StdioWritableFile err_file(err_, "standard error");
    StdioReadableFile in_file(in_);
    Console console(kProgramName, buffer, err_file, in_file, false);
    for (std::size_t k = 0; k < 2 * Console::kGatheredSize / 200; ++k) {
      console.report(message.c_str());
      expected += "acesso-direto: " + message + "\n";
    }
    // Some of it is written as each block fills.
    std::size_t const written = contents(err_).size();
    EXPECT_GT(written, 0u);
    EXPECT_LE(written, expected.size());
  }
  EXPECT_TRUE(contents(err_) == expected);
}

TEST_F(ConsoleTest, WarningNamesTheFileAndLineAfterThePendingOutput) {
  StdioWritableFile buffer_file(out_);
  OutputBuffer buffer(buffer_file);
  StdioWritableFile err_file(err_, "standard error");
  StdioReadableFile in_file(in_);
  Console console(kProgramName, buffer, err_file, in_file, true);
  buffer.append("echo\n", 5);
  console.warn("../dir/f.txt", 12345678901u, "what is wrong");
  EXPECT_EQ(contents(out_), "echo\n");
  EXPECT_EQ(contents(err_),
            "acesso-direto: ../dir/f.txt:12345678901: what is wrong\n");
}

// Every line starts with the name the console is given, gathered or not; a
// failure's Status reads as "<file>: <reason>" or "<file>: <step>: <reason>",
// its file name and step escaped; a file's message escapes the name only.
TEST_F(ConsoleTest, LinesStartWithTheProgramsNameAndAStatusReadsAsItsLine) {
  for (bool const interleaved : {true, false}) {
    std::FILE* const err = temporaryFile();
    ASSERT_NE(err, nullptr);
    {
      StdioWritableFile buffer_file(out_);
      OutputBuffer buffer(buffer_file);
      StdioWritableFile err_file(err, "standard error");
      StdioReadableFile in_file(in_);
      Console console("acesso-inspect", buffer, err_file, in_file, interleaved);
      console.report("one");
      console.report(Status::Error(ENOENT, "dir/a\nb\x01"));
      console.report(Status::Error(EPERM, "g", "cannot set x.\x1b[2J"));
      console.warn("f", 2, "three");
      console.report("h\x1b[0m", "four: \x01 as it is");
    }
    // One strerror at a time: its text may live in one static buffer.
    std::string const missing = std::strerror(ENOENT);
    std::string const refused = std::strerror(EPERM);
    EXPECT_EQ(contents(err),
              "acesso-inspect: one\n"
              "acesso-inspect: dir/a\\x0ab\\x01: " +
                  missing +
                  "\nacesso-inspect: g: cannot set x.\\x1b[2J: " + refused +
                  "\nacesso-inspect: f:2: three\n"
                  "acesso-inspect: h\\x1b[0m: four: \x01 as it is\n")
        << "interleaved " << interleaved;
    std::fclose(err);
  }
}

// Input from a file is no terminal: a pause then takes one character and
// prints no prompt; skipped, it takes none, and still shows what is
// pending.
TEST_F(ConsoleTest, PausesTakeOneCharacterUnlessSkipped) {
  std::fputs("xyz", in_);
  std::rewind(in_);
  StdioWritableFile buffer_file(out_);
  OutputBuffer buffer(buffer_file);
  StdioWritableFile err_file(err_, "standard error");
  StdioReadableFile in_file(in_);
  Console console(kProgramName, buffer, err_file, in_file, false);
  console.pause(Console::Pause::kContinue);
  EXPECT_EQ(contents(err_), "");
  console.skipPauses();
  buffer.append("after\n", 6);
  console.report("gathered");
  console.pause(Console::Pause::kContinue);
  EXPECT_EQ(contents(out_), "after\n");
  EXPECT_EQ(contents(err_), "acesso-direto: gathered\n");
  std::string unread;
  for (int c; (c = std::getc(in_)) != EOF;) unread += static_cast<char>(c);
  EXPECT_EQ(unread, "yz");
}

}  // namespace

}  // namespace acesso
