// SPDX-License-Identifier: MIT
// acesso-bench [N [M [DIR [PROGRAM]]]]: builds a student file of N records
// and a query file of M found pairs under DIR, runs the program on them three
// times and times the I/O floor after each run. Each time it also runs the
// program on the same students and a query file of M misses, with standard
// error to a file of its own, for the cost of a miss against that of a hit. N
// and M default to 1,000,000, DIR to bench-data in the build directory, PROGRAM
// to the built program (a different build can be given, to compare two).
//
// The load ends and the listing starts when the program opens the query
// file: the run's sampler sees it among the process's open files, within
// half a millisecond. Each run is a whole process, timed from fork to
// reaping, so the program is measured exactly as a user starts it.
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

// A directory laid out as the program expects: its files in root, the
// program started in root/work.
struct Tree {
  fs::path root;
  fs::path work() const { return root / "work"; }
  fs::path student_file() const { return root / "TORVA32.txt"; }
  fs::path data_file() const { return root / "AcessoDireto.dsk"; }
  fs::path query_file() const { return root / "TORVA33.TXT"; }
  fs::path out() const { return root / "stdout.txt"; }
  fs::path err() const { return root / "stderr.txt"; }

  void removeOutputs() const {
    fs::remove(data_file());
    fs::remove(out());
    fs::remove(err());
  }
  RunFigures run(std::string const& program) const {
    return runSampled(program, work().string(), out().string(), err().string(),
                      "/TORVA33.TXT");
  }
};

void removeOutputs(FloorJob const& job) {
  for (auto const& output : job.outputs) fs::remove(output.first);
}

std::uint64_t parseCount(char const* text) {
  char* end = nullptr;
  unsigned long long const value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0') {
    std::fprintf(stderr, "acesso-bench: not a count: %s\n", text);
    std::exit(2);
  }
  return value;
}

struct Stat {
  double min;
  double median;
};

Stat stat(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2]};
}

void row(char const* what, Stat s, char const* format = "%12.3f") {
  std::printf("%-30s", what);
  std::printf(format, s.min);
  std::printf(format, s.median);
  std::printf("\n");
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }
double mb(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }
double rate(std::uint64_t count, double seconds) {
  return seconds > 0 ? static_cast<double>(count) / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t const n = argc > 1 ? parseCount(argv[1]) : 1000000;
  std::uint64_t const m = argc > 2 ? parseCount(argv[2]) : 1000000;
  fs::path const dir =
      argc > 3 ? fs::path(argv[3]) : fs::path(ACESSO_BENCH_DIR);
  // The program is started in another directory, so a relative name is
  // resolved here.
  std::string const program =
      fs::absolute(argc > 4 ? fs::path(argv[4]) : fs::path(ACESSO_PROGRAM))
          .string();
  if (n == 0 && m != 0) {
    std::fprintf(stderr, "acesso-bench: queries need at least one record\n");
    return 2;
  }

  try {
    Tree const tree{dir};
    Tree const misses_tree{dir / "misses"};
    fs::path const floor_dir = dir / "floor";
    fs::create_directories(tree.work());
    fs::create_directories(misses_tree.work());
    fs::create_directories(floor_dir);
    writeStudentFile(tree.student_file().string(), n);
    writeQueryFile(tree.query_file().string(), n, m);
    fs::copy_file(tree.student_file(), misses_tree.student_file(),
                  fs::copy_options::overwrite_existing);
    writeMissQueryFile(misses_tree.query_file().string(), n, m);

    // A first run, untimed, gives the sizes that the floor writes.
    tree.run(program);
    std::uint64_t const input_bytes =
        fs::file_size(tree.student_file()) + fs::file_size(tree.query_file());
    std::uint64_t const data_bytes = fs::file_size(tree.data_file());
    std::uint64_t const out_bytes = fs::file_size(tree.out());
    FloorJob const job{
        {tree.student_file().string(), tree.query_file().string()},
        {{(floor_dir / "data").string(), data_bytes},
         {(floor_dir / "stdout").string(), out_bytes}}};

    std::vector<double> load, listing, whole, user, system, floor, floor_system;
    std::vector<double> records_rate, lookups_rate, peak, anon, file;
    std::vector<double> misses_listing, misses_ratio;
    int samples = 0;
    for (int i = 0; i < kRuns; ++i) {
      // Each step's output files are deleted as soon as it ends, untimed:
      // no step pays for freeing an earlier step's pages, and their unwritten
      // pages are dropped before they pile up into a writeback to disk that
      // would run under the next step.
      tree.removeOutputs();
      RunFigures const r = tree.run(program);
      tree.removeOutputs();
      removeOutputs(job);
      FloorFigures const f = timeFloor(job);
      removeOutputs(job);
      misses_tree.removeOutputs();
      RunFigures const missed = misses_tree.run(program);
      misses_tree.removeOutputs();
      double const loaded = r.seen_open >= 0 ? r.seen_open : r.seconds;
      double const missed_loaded =
          missed.seen_open >= 0 ? missed.seen_open : missed.seconds;
      misses_listing.push_back(missed.seconds - missed_loaded);
      double const hits_listing = r.seconds - loaded;
      misses_ratio.push_back(
          hits_listing > 0 ? misses_listing.back() / hits_listing : 0);
      load.push_back(loaded);
      listing.push_back(r.seconds - loaded);
      whole.push_back(r.seconds);
      user.push_back(r.user_seconds);
      system.push_back(r.system_seconds);
      floor.push_back(f.seconds);
      floor_system.push_back(f.system_seconds);
      records_rate.push_back(rate(n, loaded));
      lookups_rate.push_back(rate(m, r.seconds - loaded));
      peak.push_back(mib(r.peak_rss_kib));
      anon.push_back(mib(r.max_anon_kib));
      file.push_back(mib(r.max_file_kib));
      samples += r.samples;
    }

    std::printf("acesso-bench: N = %llu records, M = %llu lookups, %d runs\n",
                static_cast<unsigned long long>(n),
                static_cast<unsigned long long>(m), kRuns);
    std::printf(
        "bytes: %.1f MB read; %.1f MB data file + %.1f MB standard output "
        "written\n",
        mb(input_bytes), mb(data_bytes), mb(out_bytes));
    std::printf("%-30s%12s%12s\n", "", "min", "median");
    row("load (s)", stat(load));
    row("listing (s)", stat(listing));
    row("whole run (s)", stat(whole));
    row("listing, M misses (s)", stat(misses_listing));
    row("  misses / hits, listing", stat(misses_ratio), "%12.2f");
    row("records/s (load)", stat(records_rate), "%12.0f");
    row("lookups/s (listing)", stat(lookups_rate), "%12.0f");
    row("  of which user CPU (s)", stat(user));
    row("  of which system CPU (s)", stat(system));
    row("I/O floor (s)", stat(floor));
    row("  of which system CPU (s)", stat(floor_system));
    Stat const w = stat(whole);
    Stat const f = stat(floor);
    row("whole run / floor", {w.min / f.min, w.median / f.median}, "%12.2f");
    row("peak RSS (MiB)", stat(peak), "%12.1f");
    row("own memory, RssAnon (MiB)", stat(anon), "%12.1f");
    row("file-backed, RssFile (MiB)", stat(file), "%12.1f");
    std::printf("(%d memory samples in the timed runs)\n", samples);

    tree.removeOutputs();
    fs::remove_all(floor_dir);
    fs::remove_all(misses_tree.root);
  } catch (std::exception const& e) {
    std::fprintf(stderr, "acesso-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
