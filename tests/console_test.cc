#include "console.h"

#include <gtest/gtest.h>

#include "console_capture.h"

namespace {

TEST(ConsoleTest, WarningNamesTheFileAndLineAfterThePendingOutput) {
  ConsoleCapture capture;
  capture.console().out().append("echo\n", 5);
  capture.console().warn("../dir/f.txt", 12345678901u, "what is wrong");
  EXPECT_EQ(capture.out(), "echo\n");
  EXPECT_EQ(capture.err(),
            "acesso-direto: ../dir/f.txt:12345678901: what is wrong\n");
}

// Input from a file is no terminal: a pause then takes one character and
// prints no prompt; skipped, it takes none.
TEST(ConsoleTest, PausesTakeOneCharacterUnlessSkipped) {
  ConsoleCapture capture("xyz");
  capture.console().pause();
  EXPECT_EQ(capture.err(), "");
  capture.console().skipPauses();
  capture.console().out().append("after\n", 6);
  capture.console().pause();
  EXPECT_EQ(capture.out(), "after\n");
  EXPECT_EQ(capture.unread(), "yz");
}

}  // namespace
