// SPDX-License-Identifier: MIT
// The benchmark's input files: a student file of n invented records and a
// query file of m (slot, bucket) pairs, the same bytes for the same n and m.
#ifndef ACESSO_BENCH_GENERATOR_H_
#define ACESSO_BENCH_GENERATOR_H_

#include <cstdint>
#include <string>

// Writes n record lines of 72 columns and LF to path; record i (from 0) has
// registration number i modulo 10^7, never the empty marker. accented gives
// the same records with accents, as a class of Portuguese names has them:
// the first two of the vowels a, e, o and the letter c of the name and the
// first of the address accented (ã, é, ó, ç), the file in UTF-8 aligned by
// characters. Throws on a write error.
void writeStudentFile(std::string const& path, std::uint64_t n,
                      bool accented = false);

// Writes m pairs "slot bucket\n" to path, each the address of a record drawn
// uniformly from the n records, so every pair is found. Throws on a write
// error; n must be at least 1 when m is not 0.
void writeQueryFile(std::string const& path, std::uint64_t n, std::uint64_t m);

// Writes m pairs "slot bucket\n" to path, each naming a bucket past the last
// of the n records' buckets, so every pair is a miss. Throws on a write
// error.
void writeMissQueryFile(std::string const& path, std::uint64_t n,
                        std::uint64_t m);

#endif  // ACESSO_BENCH_GENERATOR_H_
