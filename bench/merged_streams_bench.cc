// SPDX-License-Identifier: MIT
// acesso-merged-streams-bench [M [DIR]]: what a miss costs when standard
// output and standard error are one file (`>f 2>&1`). Under DIR, the
// program loads 3,000 invented records (a load of a few milliseconds) and
// lists M pairs (default 1,000,000) in three runs of each round: M found
// pairs into one file, M missed pairs into one file, and M missed pairs
// with standard error in a file of its own. Each round's misses are told as
// a ratio to its hits, so that the figures of one round come from the same
// minute of the same machine; the minimum and the median of the rounds are
// printed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "generator.h"
#include "sampled_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 5;
constexpr std::uint64_t kRecords = 3000;
// No file of the runs has this name: the load/listing split of
// runSampled has no meaning here.
constexpr char kNeverOpened[] = "/no file has this name";

std::uint64_t parseCount(char const* text) {
  char* end = nullptr;
  unsigned long long const value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || value == 0) {
    std::fprintf(stderr, "acesso-merged-streams-bench: not a count: %s\n",
                 text);
    std::exit(2);
  }
  return value;
}

// One kind of run: its query file, where its standard error goes, and the
// seconds of each round, whole and as a ratio to the round's hits.
struct Kind {
  char const* name;
  std::string queries;
  bool streams_apart;
  std::vector<double> seconds, to_hits;
};

// The smallest and the middle of values, as "min median".
void printRow(char const* what, std::vector<double> values,
              char const* format) {
  std::sort(values.begin(), values.end());
  std::printf("%-40s", what);
  std::printf(format, values.front());
  std::printf(format, values[values.size() / 2]);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t const pairs = argc > 1 ? parseCount(argv[1]) : 1000000;
  fs::path const dir = argc > 2 ? fs::path(argv[2])
                                : fs::path(ACESSO_BENCH_DIR) / "merged-streams";
  try {
    fs::create_directories(dir / "work");
    std::string const work = (dir / "work").string();
    std::string const out = (dir / "out.txt").string();
    std::string const err = (dir / "err.txt").string();
    writeStudentFile((dir / "TORVA32.txt").string(), kRecords);
    writeQueryFile((dir / "hits.txt").string(), kRecords, pairs);
    writeMissQueryFile((dir / "misses.txt").string(), kRecords, pairs);
    std::vector<Kind> kinds = {
        {"hits, one file (s)", "../hits.txt", false, {}, {}},
        {"misses, one file (s)", "../misses.txt", false, {}, {}},
        {"misses, standard error apart (s)", "../misses.txt", true, {}, {}},
    };
    for (int round = 0; round < kRounds; ++round) {
      for (Kind& kind : kinds) {
        fs::remove(dir / "AcessoDireto.dsk");
        RunFigures const r = runSampled(
            ACESSO_PROGRAM, work, out, kind.streams_apart ? err : out,
            kNeverOpened, {"-q", "--no-pause", "--queries", kind.queries});
        kind.seconds.push_back(r.seconds);
        kind.to_hits.push_back(r.seconds / kinds.front().seconds.back());
        fs::remove(out);
        fs::remove(err);
      }
    }

    std::printf(
        "acesso-merged-streams-bench: %llu records, %llu pairs, %d rounds\n",
        static_cast<unsigned long long>(kRecords),
        static_cast<unsigned long long>(pairs), kRounds);
    std::printf("%-40s%12s%12s\n", "", "min", "median");
    for (Kind const& kind : kinds) {
      printRow(kind.name, kind.seconds, "%12.3f");
      if (&kind != &kinds.front()) {
        printRow("  / hits of the same round", kind.to_hits, "%12.2f");
      }
    }
    fs::remove_all(dir);
  } catch (std::exception const& e) {
    std::fprintf(stderr, "acesso-merged-streams-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
