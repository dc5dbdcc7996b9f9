// SPDX-License-Identifier: MIT
// acesso-line-count-bench [MIB]: counts the line ends of MIB MiB (default 64)
// of query-file text, a pair to a line, with countLineEnds and with
// std::count, in turn, and prints each one's best time and their ratio. The
// load's reader counts the lines of every block it reads, and the listing
// the lines it passes for its warnings; countLineEnds stays only while this
// ratio shows that it pays.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "io/line_count.h"

namespace {

constexpr int kRounds = 7;

std::string queryText(std::size_t bytes) {
  std::mt19937 random(12345);
  std::string text;
  text.reserve(bytes + 32);
  while (text.size() < bytes) {
    text += std::to_string(random() % 3 + 1);
    text += ' ';
    text += std::to_string(random() % 1000000 + 1);
    text += '\n';
  }
  return text;
}

template <typename Count>
double bestSeconds(std::string const& text, std::size_t expected, Count count) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    auto const start = std::chrono::steady_clock::now();
    std::size_t const lines = count(text.data(), text.data() + text.size());
    auto const stop = std::chrono::steady_clock::now();
    if (lines != expected) {
      std::fprintf(stderr, "acesso-line-count-bench: wrong count\n");
      std::exit(1);
    }
    best = std::min(best, std::chrono::duration<double>(stop - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  long const mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 64;
  if (mib <= 0) {
    std::fprintf(stderr, "usage: acesso-line-count-bench [MIB]\n");
    return 2;
  }
  std::string const text = queryText(static_cast<std::size_t>(mib) << 20);
  auto const expected =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  double const words = bestSeconds(text, expected, acesso::countLineEnds);
  double const standard =
      bestSeconds(text, expected, [](char const* begin, char const* end) {
        return static_cast<std::size_t>(std::count(begin, end, '\n'));
      });
  std::printf("line ends in %ld MiB: %zu\n", mib, expected);
  std::printf("countLineEnds (s)      %10.5f\n", words);
  std::printf("std::count (s)         %10.5f\n", standard);
  std::printf("countLineEnds / std::count  %.2f\n", words / standard);
  return 0;
}
