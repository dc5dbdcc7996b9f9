// SPDX-License-Identifier: MIT
#include "io/output_buffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "stdio_file.h"
#include "test_files.h"

namespace acesso {

namespace {

// Checks that bytes handed to a small output buffer reach a stdio file in order, and that a write
// failure stays on record. Each test wraps its FILE in a StdioWritableFile under the buffer and
// flushes before judging the outcome. The first test then rewinds and rereads the file.
std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  int c;
  while ((c = std::getc(file)) != EOF) text += static_cast<char>(c);
  return text;
}

TEST(OutputBufferTest, KeepsOrderAcrossFlushes) {
  std::FILE* file = temporaryFile();
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    StdioWritableFile out_file(file);
    OutputBuffer out(out_file, 8);
    // Pieces of two or three bytes, some followed by '!', together far exceed the 8-byte buffer; i
    // = 10 adds "10 " and then '!'.
    for (int i = 0; i < 50; ++i) {
      std::string piece = std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
      out.append(piece.data(), piece.size());
      expected += piece;
      if (i % 5 == 0) {
        out.append('!');
        expected += '!';
      }
    }
    out.append(std::string(20, 'z').data(), 20);  // longer than the buffer
    expected += std::string(20, 'z');
    char* p = out.reserve(3);
    *p++ = 'e';
    *p++ = 'n';
    *p++ = 'd';
    // commit() takes the pointer just past the last byte stored, here three past what reserve()
    // returned.
    out.commit(p);
    expected += "end";
    EXPECT_TRUE(out.flush().ok());
  }
  EXPECT_EQ(contents(file), expected);
  std::fclose(file);
}

TEST(OutputBufferTest, KeepsTheFirstWriteError) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  StdioWritableFile out_file(full);
  OutputBuffer out(out_file, 16);
  // Nine bytes fit in the 16-byte buffer, so the error appears only at the flush.
  out.append("some text", 9);
  EXPECT_TRUE(out.status().ok());  // nothing written yet
  EXPECT_FALSE(out.flush().ok());
  EXPECT_EQ(out.status().code(), ENOSPC);
  EXPECT_EQ(out.status().file(), "standard output");
  out.append("more", 4);
  EXPECT_FALSE(out.flush().ok());
  EXPECT_EQ(out.status().code(), ENOSPC);
  std::fclose(full);
}

}  // namespace

}  // namespace acesso
