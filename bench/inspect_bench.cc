// SPDX-License-Identifier: MIT
// acesso-inspect-bench [BUCKETS [DIR]]: has acesso-direto write a data file
// of BUCKETS buckets (default 1,000,000) from invented records under DIR,
// then runs acesso-inspect on it three times in each form (the table, CSV,
// the map), standard output to /dev/null, and times after each run a plain
// read of the same file, the floor that no reader of it can beat.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "generator.h"
#include "io_floor.h"
#include "sampled_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 3;
// No file of the runs has this name: the load/listing split of
// runSampled has no meaning here.
constexpr char kNeverOpened[] = "/no file has this name";

struct Stat {
  double min;
  double median;
};

Stat stat(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2]};
}

void row(char const* what, Stat s, char const* format = "%12.3f") {
  std::printf("%-34s", what);
  std::printf(format, s.min);
  std::printf(format, s.median);
  std::printf("\n");
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

std::uint64_t parseCount(char const* text) {
  char* end = nullptr;
  unsigned long long const value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || value == 0) {
    std::fprintf(stderr, "acesso-inspect-bench: not a count: %s\n", text);
    std::exit(2);
  }
  return value;
}

// The figures of the runs of one form.
struct Form {
  char const* name;
  std::vector<std::string> args;
  std::vector<double> seconds, floor, ratio, user, system, anon, peak;
};

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t const buckets = argc > 1 ? parseCount(argv[1]) : 1000000;
  fs::path const dir =
      argc > 2 ? fs::path(argv[2]) : fs::path(ACESSO_BENCH_DIR) / "inspect";
  try {
    fs::create_directories(dir / "work");
    std::string const work = (dir / "work").string();
    std::string const out = "/dev/null";
    std::string const err = (dir / "stderr.txt").string();
    std::string const data = (dir / "AcessoDireto.dsk").string();
    writeStudentFile((dir / "TORVA32.txt").string(), 3 * buckets);
    writeQueryFile((dir / "TORVA33.TXT").string(), 3 * buckets, 0);
    runSampled(ACESSO_PROGRAM, work, out, err, kNeverOpened);
    fs::remove(dir / "TORVA32.txt");
    std::uint64_t const bytes = fs::file_size(data);

    std::vector<Form> forms = {{"table", {}, {}, {}, {}, {}, {}, {}, {}},
                               {"csv", {"--csv"}, {}, {}, {}, {}, {}, {}, {}},
                               {"map", {"--map"}, {}, {}, {}, {}, {}, {}, {}}};
    FloorJob const floor_job{{}, {{data, {}}}};
    for (int i = 0; i < kRuns; ++i) {
      for (Form& f : forms) {
        RunFigures const r = runSampled(ACESSO_INSPECT_PROGRAM, work, out, err,
                                        kNeverOpened, f.args);
        FloorFigures const floor =
            timeFloor(floor_job, FloorOrder::kSequential);
        f.seconds.push_back(r.seconds);
        f.floor.push_back(floor.seconds);
        f.ratio.push_back(r.seconds / floor.seconds);
        f.user.push_back(r.user_seconds);
        f.system.push_back(r.system_seconds);
        f.anon.push_back(mib(r.max_anon_kib));
        f.peak.push_back(mib(r.peak_rss_kib));
      }
    }

    std::printf(
        "acesso-inspect-bench: %llu buckets, %.1f MB, %d runs of each "
        "form, output to /dev/null\n",
        static_cast<unsigned long long>(buckets),
        static_cast<double>(bytes) / 1e6, kRuns);
    std::printf("%-34s%12s%12s\n", "", "min", "median");
    for (Form const& f : forms) {
      std::string const name = f.name;
      row((name + " (s)").c_str(), stat(f.seconds));
      row("  user CPU (s)", stat(f.user));
      row("  system CPU (s)", stat(f.system));
      row("  read floor after it (s)", stat(f.floor));
      row("  run / floor", stat(f.ratio), "%12.2f");
      row("  own memory, RssAnon (MiB)", stat(f.anon), "%12.1f");
      row("  peak RSS (MiB)", stat(f.peak), "%12.1f");
    }
    fs::remove_all(dir);
  } catch (std::exception const& e) {
    std::fprintf(stderr, "acesso-inspect-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
