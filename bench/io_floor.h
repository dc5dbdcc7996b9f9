// SPDX-License-Identifier: MIT
// The I/O floor: the time that plain sequential reads and writes take to move
// as many bytes as one run of the program does, with no work in between.
#ifndef ACESSO_BENCH_IO_FLOOR_H_
#define ACESSO_BENCH_IO_FLOOR_H_

#include <cstdint>
#include <string>
#include <vector>

struct FloorJob {
  std::vector<std::string> inputs;  // read whole, front to back
  std::vector<std::pair<std::string, std::uint64_t>> outputs;  // path, bytes
};

struct FloorFigures {
  double seconds = 0;         // elapsed, including the close of each file
  double system_seconds = 0;  // processor time in the kernel meanwhile
};

// Reads every input and then creates (or empties) and writes every output,
// all with read and write calls of 1 MiB. Throws on any failure.
FloorFigures timeFloor(FloorJob const& job);

#endif  // ACESSO_BENCH_IO_FLOOR_H_
