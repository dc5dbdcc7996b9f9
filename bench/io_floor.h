// SPDX-License-Identifier: MIT
// The I/O floor: the time that plain sequential reads and writes take to move
// as many bytes as one run of the program does, in the program's order, with
// no work in between.
#ifndef ACESSO_BENCH_IO_FLOOR_H_
#define ACESSO_BENCH_IO_FLOOR_H_

#include <cstdint>
#include <string>
#include <vector>

// One phase of a run: an input read front to back and, in step with it,
// bytes appended to each of the job's outputs.
struct FloorPhase {
  std::string input;
  std::vector<std::uint64_t> written;  // bytes for each output, in order
};

struct FloorJob {
  std::vector<std::string> outputs;  // created (or emptied) at the start
  std::vector<FloorPhase> phases;    // in turn
};

struct FloorFigures {
  double seconds = 0;         // elapsed, including the close of each file
  double system_seconds = 0;  // processor time in the kernel meanwhile
  std::vector<double> phase_seconds;  // elapsed in each phase; the last
                                      // one's includes the closes
};

// Creates the outputs, then runs the phases in turn: each reads its input
// with read calls of 1 MiB and after each read writes to every output its
// share of the phase's bytes so far (as the program writes the echo and the
// buckets of what it has read), in write calls of 1 MiB and one for the
// rest. Throws on any failure.
FloorFigures timeFloor(FloorJob const& job);

#endif  // ACESSO_BENCH_IO_FLOOR_H_
