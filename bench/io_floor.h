// SPDX-License-Identifier: MIT
// The I/O floor: the time that plain reads and writes take to move as many
// bytes as one run of the program does, in the program's order, with no work
// in between; either all in one thread, or with the first output written by
// a thread of its own while the others are.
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
  double seconds = 0;         // from fork to reaping the process that moved the
                              // bytes, including the close of each file
  double system_seconds = 0;  // that process's time in the kernel
  long minor_faults = 0;      // its page faults served without I/O
  long voluntary_switches = 0;        // its waits that gave up the processor
  std::vector<double> phase_seconds;  // elapsed in each phase; the last
                                      // one's includes the closes
};

enum class FloorOrder {
  kSequential,  // every write in the thread that reads
  kOverlapped,  // the first output (the data file) written by a thread of
                // its own, the same calls, while the reader writes the rest
};

// In a child process, so that its system time, page faults and context
// switches are its own (getrusage of the child): creates the outputs, then
// runs the phases in turn: each reads its input with read calls of 1 MiB
// and after each read writes to every output its share of the phase's bytes
// so far (as the program writes the echo and the buckets of what it has
// read), in write calls of 1 MiB and one for the rest; a phase ends once
// every output has its bytes. Throws on any failure.
FloorFigures timeFloor(FloorJob const& job, FloorOrder order);

#endif  // ACESSO_BENCH_IO_FLOOR_H_
