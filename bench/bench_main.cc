// SPDX-License-Identifier: MIT
// acesso-bench [OPTION]... [N [M [DIR [PROGRAM]]]]: builds a student file of
// N records and a query file of M found pairs under DIR, runs the program on
// them in rounds and times the I/O floor in each round, both as one thread
// does it (sequential) and with the data file written by a thread of its own
// (overlapped), each in a child of its own; the system time, minor page
// faults and voluntary context switches of every child are shown. Each time it
// also runs the program on the same students and a query file of M misses, with
// standard error to a file of its own, for the cost of a miss against that of
// a hit. N and M default to 1,000,000, DIR to bench-data in the build
// directory, PROGRAM to the built program.
//
// --baseline OTHER runs a second program (another build, say of an older
// commit) on the same files, interleaved with the first: in each round A,
// then B, then the two floors, so that the two programs' figures and their
// ratio come from the same minutes of the same machine. --cores all,1,2 repeats
// every round on the whole affinity mask and pinned to its first processor
// and to its first two (the program and the floor alike); --runs sets the
// rounds (3 by default), of which the minimum and the median are printed.
//
// The load ends and the listing starts when the new data file takes the
// data file's name: the run's sampler sees an open file by that name among
// the process's open files (the new file, renamed, which the listing reads;
// the benchmark removes the old one before each run), within half a
// millisecond. Each run is a whole process, timed from fork to
// reaping, so the program is measured exactly as a user starts it.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cpu_choice.h"
#include "generator.h"
#include "io_floor.h"
#include "sampled_run.h"

namespace {

namespace fs = std::filesystem;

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
  RunFigures run(std::string const& program,
                 CpuChoice const* cpus = nullptr) const {
    return runSampled(program, work().string(), out().string(), err().string(),
                      "/AcessoDireto.dsk", {},
                      cpus != nullptr && !cpus->all ? &cpus->set : nullptr);
  }
};

// Gives tree the student file of from: a second name for the same file
// where the file system allows it, else a copy.
void shareStudents(Tree const& from, Tree const& tree) {
  fs::remove(tree.student_file());
  std::error_code error;
  fs::create_hard_link(from.student_file(), tree.student_file(), error);
  if (error) fs::copy_file(from.student_file(), tree.student_file());
}

void removeOutputs(FloorJob const& job) {
  for (std::string const& output : job.outputs) fs::remove(output);
}

// Waits until the disk has written what earlier steps handed it: a write-back
// still going on when a step starts would be counted against that step.
void settleDisk() { ::sync(); }

struct Stat {
  double min;
  double median;
};

Stat stat(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2]};
}

Stat ratio(Stat a, Stat b) {
  return {b.min > 0 ? a.min / b.min : 0,
          b.median > 0 ? a.median / b.median : 0};
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }
double mb(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }
double gb(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e9; }
double rate(std::uint64_t count, double seconds) {
  return seconds > 0 ? static_cast<double>(count) / seconds : 0;
}

// The figures of one program's runs on one choice of processors.
struct Series {
  std::vector<double> load, listing, whole, user, system;
  std::vector<double> misses_listing, misses_ratio, records_rate, lookups_rate;
  std::vector<double> peak, anon, file;
  std::vector<double> faults, switches;
  int samples = 0;
};

// A floor's figures on one choice of processors.
struct FloorSeries {
  std::vector<double> whole, load, listing, system, faults, switches;
};

struct Config {
  CpuChoice cpus;
  std::vector<Series> programs;
  FloorSeries floor;       // sequential
  FloorSeries overlapped;  // the data file written by a thread of its own
};

// One line of the table: a figure's minimum and median for each program
// and, with two, the first's over the second's.
void row(char const* what, std::vector<Stat> const& stats,
         char const* format = "%11.3f") {
  std::printf("%-32s", what);
  for (Stat const& s : stats) {
    std::printf(format, s.min);
    std::printf(format, s.median);
  }
  if (stats.size() == 2) {
    Stat const r = ratio(stats[0], stats[1]);
    std::printf("%11.3f%11.3f", r.min, r.median);
  }
  std::printf("\n");
}

void row(char const* what, std::vector<Series> const& programs,
         std::vector<double> Series::*field, char const* format = "%11.3f") {
  std::vector<Stat> stats;
  for (Series const& s : programs) stats.push_back(stat(s.*field));
  row(what, stats, format);
}

// A program's figure over the floor's, minimum over minimum and median over
// median.
void floorRow(char const* what, std::vector<Series> const& programs,
              std::vector<double> Series::*field,
              std::vector<double> const& floor) {
  std::vector<Stat> stats;
  for (Series const& s : programs) {
    stats.push_back(ratio(stat(s.*field), stat(floor)));
  }
  row(what, stats, "%11.2f");
}

// A row of the floor alone, under the first program's columns.
void floorOnlyRow(char const* what, std::vector<double> const& values,
                  char const* format = "%11.3f") {
  Stat const s = stat(values);
  std::printf("%-32s", what);
  std::printf(format, s.min);
  std::printf(format, s.median);
  std::printf("\n");
}

void printConfig(Config const& config) {
  std::printf("\n-- %s\n", config.cpus.name().c_str());
  std::vector<Series> const& p = config.programs;
  std::printf("%-32s%11s%11s", "", p.size() == 2 ? "A min" : "min",
              p.size() == 2 ? "A median" : "median");
  if (p.size() == 2) {
    std::printf("%11s%11s%11s%11s", "B min", "B median", "A/B min",
                "A/B median");
  }
  std::printf("\n");
  row("load (s)", p, &Series::load);
  row("listing (s)", p, &Series::listing);
  row("whole run (s)", p, &Series::whole);
  row("listing, M misses (s)", p, &Series::misses_listing);
  row("  misses / hits, listing", p, &Series::misses_ratio, "%11.2f");
  row("records/s (load)", p, &Series::records_rate, "%11.0f");
  row("lookups/s (listing)", p, &Series::lookups_rate, "%11.0f");
  row("  of which user CPU (s)", p, &Series::user);
  row("  of which system CPU (s)", p, &Series::system);
  row("  minor page faults", p, &Series::faults, "%11.0f");
  row("  voluntary context switches", p, &Series::switches, "%11.0f");
  for (int k = 0; k < 2; ++k) {
    FloorSeries const& f = k == 0 ? config.floor : config.overlapped;
    floorOnlyRow(
        k == 0 ? "I/O floor, sequential (s)" : "I/O floor, overlapped (s)",
        f.whole);
    floorOnlyRow("  of the load (s)", f.load);
    floorOnlyRow("  of the listing (s)", f.listing);
    floorOnlyRow("  of which system CPU (s)", f.system);
    floorOnlyRow("  minor page faults", f.faults, "%11.0f");
    floorOnlyRow("  voluntary context switches", f.switches, "%11.0f");
  }
  floorRow("whole run / sequential floor", p, &Series::whole,
           config.floor.whole);
  floorRow("whole run / overlapped floor", p, &Series::whole,
           config.overlapped.whole);
  floorRow("system CPU / sequential floor's", p, &Series::system,
           config.floor.system);
  floorRow("load / floor of the load", p, &Series::load, config.floor.load);
  floorRow("load / overlapped floor's load", p, &Series::load,
           config.overlapped.load);
  floorRow("listing / floor of the listing", p, &Series::listing,
           config.floor.listing);
  row("peak RSS (MiB)", p, &Series::peak, "%11.1f");
  row("own memory, RssAnon (MiB)", p, &Series::anon, "%11.1f");
  row("file-backed, RssFile (MiB)", p, &Series::file, "%11.1f");
  for (std::size_t i = 0; i < p.size(); ++i) {
    std::printf("(%s: %d memory samples in the timed runs)\n",
                p.size() == 2 ? (i == 0 ? "A" : "B") : "program", p[i].samples);
  }
}

void add(Series& s, RunFigures const& r, RunFigures const& missed,
         std::uint64_t n, std::uint64_t m) {
  double const loaded = r.seen_open >= 0 ? r.seen_open : r.seconds;
  double const missed_loaded =
      missed.seen_open >= 0 ? missed.seen_open : missed.seconds;
  double const hits_listing = r.seconds - loaded;
  s.misses_listing.push_back(missed.seconds - missed_loaded);
  s.misses_ratio.push_back(
      hits_listing > 0 ? s.misses_listing.back() / hits_listing : 0);
  s.load.push_back(loaded);
  s.listing.push_back(hits_listing);
  s.whole.push_back(r.seconds);
  s.user.push_back(r.user_seconds);
  s.system.push_back(r.system_seconds);
  s.records_rate.push_back(rate(n, loaded));
  s.lookups_rate.push_back(rate(m, hits_listing));
  s.peak.push_back(mib(r.peak_rss_kib));
  s.anon.push_back(mib(r.max_anon_kib));
  s.file.push_back(mib(r.max_file_kib));
  s.faults.push_back(static_cast<double>(r.minor_faults));
  s.switches.push_back(static_cast<double>(r.voluntary_switches));
  s.samples += r.samples;
}

// The bytes of a file or of a tree of them; 0 for none.
std::uint64_t bytesUnder(fs::path const& path) {
  std::error_code error;
  if (fs::is_regular_file(path, error)) return fs::file_size(path);
  std::uint64_t bytes = 0;
  if (!fs::is_directory(path, error)) return 0;
  for (auto const& entry : fs::recursive_directory_iterator(path)) {
    if (entry.is_regular_file(error)) bytes += entry.file_size(error);
  }
  return bytes;
}

// About the most that the benchmark's files take at once: the inputs, and
// the outputs of one step (a run or the floor), since each step's outputs
// are deleted before the next. A query line is at most "3 " and the bucket
// number and a line end; an echoed record, a listed one and its heading, or
// a miss's lines, are each below the bounds below.
std::uint64_t bytesNeeded(std::uint64_t n, std::uint64_t m) {
  std::uint64_t const buckets = (n + 2) / 3;
  std::uint64_t const digits = std::to_string(2 * buckets + 1).size();
  std::uint64_t const inputs = 73 * n + 2 * m * (3 + digits);
  std::uint64_t const outputs = 268 * buckets + 80 * n + 128 * m;
  return (inputs + outputs) / 10 * 11 + (64u << 20);
}

// Fails, saying why, when DIR's file system has not the room that the
// benchmark's files need; the benchmark's own files from an earlier run
// count as room, since they are replaced.
void checkSpace(fs::path const& dir, std::uint64_t n, std::uint64_t m) {
  std::uint64_t const needed = bytesNeeded(n, m);
  std::uint64_t const own = bytesUnder(dir);
  std::uint64_t const free = fs::space(dir).available;
  std::printf(
      "disk: %.2f GB free under %s (and %.2f GB of this benchmark's earlier "
      "files); about %.2f GB needed at most at once\n",
      gb(free), dir.string().c_str(), gb(own), gb(needed));
  if (free + own < needed) {
    throw std::runtime_error(
        "not enough disk space under " + dir.string() +
        " for N = " + std::to_string(n) + ", M = " + std::to_string(m) +
        ": give a DIR on a larger file system, or smaller N and M");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t n = 1000000;
  std::uint64_t m = 1000000;
  std::string dir_name = ACESSO_BENCH_DIR;
  std::string program_name = ACESSO_PROGRAM;
  std::string baseline_name;
  std::string cores = "all";
  int runs = 3;
  CLI::App app{
      "Times the program (A) and, with --baseline, a second one (B) on N "
      "records and M lookups, against the I/O floor."};
  app.add_option("N", n, "records (default 1000000)");
  app.add_option("M", m, "lookups (default 1000000)");
  app.add_option("DIR", dir_name, "where the files go");
  app.add_option("PROGRAM", program_name,
                 "the program A (default: the built one)");
  app.add_option("--baseline", baseline_name,
                 "a second program B, run interleaved with A");
  app.add_option("--cores", cores,
                 "the processors, as a list of \"all\" and counts: 1 runs on "
                 "the first processor of the benchmark's own mask, 2 on the "
                 "first two (default all)");
  app.add_option("--runs", runs, "rounds, at least 3 (default 3)")
      ->check(CLI::Range(3, 1000));
  CLI11_PARSE(app, argc, argv);
  if (n == 0 && m != 0) {
    std::fprintf(stderr, "acesso-bench: queries need at least one record\n");
    return 2;
  }

  try {
    std::vector<Config> configs;
    for (CpuChoice const& choice : parseCpuChoices(cores)) {
      configs.push_back({choice, {}, {}, {}});
    }
    // The programs are started in another directory, so a relative name is
    // resolved here.
    std::vector<std::string> programs = {fs::absolute(program_name).string()};
    if (!baseline_name.empty()) {
      programs.push_back(fs::absolute(baseline_name).string());
    }
    for (Config& config : configs) config.programs.resize(programs.size());

    fs::path const dir = dir_name;
    Tree const tree{dir};
    Tree const misses_tree{dir / "misses"};
    Tree const empty_tree{dir / "no-queries"};
    fs::path const floor_dir = dir / "floor";
    fs::create_directories(dir);
    checkSpace(dir, n, m);
    fs::create_directories(tree.work());
    fs::create_directories(misses_tree.work());
    fs::create_directories(empty_tree.work());
    fs::create_directories(floor_dir);
    writeStudentFile(tree.student_file().string(), n);
    writeQueryFile(tree.query_file().string(), n, m);
    shareStudents(tree, misses_tree);
    writeMissQueryFile(misses_tree.query_file().string(), n, m);
    shareStudents(tree, empty_tree);
    writeQueryFile(empty_tree.query_file().string(), n, 0);

    // First runs, untimed, give the sizes that the floor writes: the whole
    // run's, and the load's alone from a run with no queries. Each program
    // should write the same bytes; a difference is told.
    std::uint64_t data_bytes = 0;
    std::uint64_t out_bytes = 0;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      tree.run(programs[i]);
      std::uint64_t const data = fs::file_size(tree.data_file());
      std::uint64_t const out = fs::file_size(tree.out());
      tree.removeOutputs();
      if (i == 0) {
        data_bytes = data;
        out_bytes = out;
      } else if (data != data_bytes || out != out_bytes) {
        std::printf(
            "note: B writes %llu bytes of data file and %llu of standard "
            "output, A %llu and %llu; the floor moves A's\n",
            static_cast<unsigned long long>(data),
            static_cast<unsigned long long>(out),
            static_cast<unsigned long long>(data_bytes),
            static_cast<unsigned long long>(out_bytes));
      }
    }
    empty_tree.run(programs[0]);
    std::uint64_t const load_out_bytes =
        std::min(out_bytes, fs::file_size(empty_tree.out()));
    empty_tree.removeOutputs();
    std::uint64_t const input_bytes =
        fs::file_size(tree.student_file()) + fs::file_size(tree.query_file());
    FloorJob const job{
        {(floor_dir / "data").string(), (floor_dir / "stdout").string()},
        {{tree.student_file().string(), {data_bytes, load_out_bytes}},
         {tree.query_file().string(), {0, out_bytes - load_out_bytes}}}};

    // Each step's output files are deleted as soon as it ends, untimed: no
    // step pays for freeing an earlier step's pages, and their unwritten
    // pages are dropped before they pile up into a writeback to disk that
    // would run under the next step; what the disk has taken already is
    // waited for (settleDisk). The programs take turns at going first, so
    // that what one step leaves to the next weighs on each alike.
    for (int round = 0; round < runs; ++round) {
      for (Config& config : configs) {
        for (std::size_t turn = 0; turn < programs.size(); ++turn) {
          std::size_t const i =
              round % 2 == 0 ? turn : programs.size() - 1 - turn;
          tree.removeOutputs();
          settleDisk();
          RunFigures const r = tree.run(programs[i], &config.cpus);
          tree.removeOutputs();
          misses_tree.removeOutputs();
          RunFigures const missed = misses_tree.run(programs[i], &config.cpus);
          misses_tree.removeOutputs();
          add(config.programs[i], r, missed, n, m);
        }
        for (FloorOrder const order :
             {FloorOrder::kSequential, FloorOrder::kOverlapped}) {
          removeOutputs(job);
          settleDisk();
          FloorFigures f;
          {
            ScopedPin const pin(config.cpus);
            f = timeFloor(job, order);
          }
          removeOutputs(job);
          FloorSeries& series = order == FloorOrder::kSequential
                                    ? config.floor
                                    : config.overlapped;
          series.whole.push_back(f.seconds);
          series.load.push_back(f.phase_seconds[0]);
          series.listing.push_back(f.phase_seconds[1]);
          series.system.push_back(f.system_seconds);
          series.faults.push_back(static_cast<double>(f.minor_faults));
          series.switches.push_back(static_cast<double>(f.voluntary_switches));
        }
      }
    }

    std::printf("acesso-bench: N = %llu records, M = %llu lookups, %d rounds",
                static_cast<unsigned long long>(n),
                static_cast<unsigned long long>(m), runs);
    std::printf(programs.size() == 2
                    ? ", in each A, B, sequential floor, overlapped floor\n"
                    : ", in each the program, sequential floor, overlapped "
                      "floor\n");
    if (programs.size() == 2) {
      std::printf("A: %s\nB: %s\n", programs[0].c_str(), programs[1].c_str());
    } else {
      std::printf("program: %s\n", programs[0].c_str());
    }
    std::printf(
        "bytes: %.1f MB read; %.1f MB data file + %.1f MB standard output "
        "(%.1f MB of it the load's) written\n",
        mb(input_bytes), mb(data_bytes), mb(out_bytes), mb(load_out_bytes));
    for (Config const& config : configs) printConfig(config);

    tree.removeOutputs();
    fs::remove_all(floor_dir);
    fs::remove_all(misses_tree.root);
    fs::remove_all(empty_tree.root);
  } catch (std::exception const& e) {
    std::fprintf(stderr, "acesso-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
