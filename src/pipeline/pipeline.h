// SPDX-License-Identifier: MIT
// The pipeline that both phases run on: the input taken in blocks by one
// reader at a time, the blocks worked on by every thread at once, and
// written in input order by whichever thread holds the next one.
#ifndef ACESSO_PIPELINE_PIPELINE_H_
#define ACESSO_PIPELINE_PIPELINE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace acesso {

// How a run spreads its work. The defaults are the program's; tests and
// fuzz targets give small blocks and fixed thread counts, so that every
// block boundary is crossed.
struct PipelineShape {
  // Threads at most, the caller's among them. 0: one per core that the
  // process may run on (availableCores), up to kMaxThreads.
  int threads = 0;
  // Records (student lines, query pairs) in a block at most. 0: the
  // phase's own default.
  std::size_t records_per_block = 0;

  static constexpr int kMaxThreads = 8;

  // The thread count that threads stands for, at least 1.
  int threadCount() const;
  // records_per_block, or fallback when it is 0.
  std::size_t recordsPerBlock(std::size_t fallback) const {
    return records_per_block != 0 ? records_per_block : fallback;
  }
};

// One block of a phase: its buffers and what its reading and its work left
// there. A phase derives its own.
class PipelineBlock {
 public:
  virtual ~PipelineBlock() = default;
  // The block's place in the input order, from 0; set by the pipeline.
  std::uint64_t sequence = 0;
};

// What a phase gives the pipeline. read() is called by one thread at a
// time, in order; work() by many at once, each on a block of its own;
// write() by one thread at a time, in input order. What one call leaves in
// a block is seen by the next call on it, whichever thread makes it.
//
// A phase may have a second output, the lead stream: writeLead() writes a
// block's part of it, one thread at a time, in input order too, and
// written() ends each block once both are written. Where leadApart() is
// true the two are separate roles, so that two threads write one block's
// two outputs at the same time, and the lead runs ahead by as many blocks
// as are worked on; the next block's write() waits for the block before
// it to end. Otherwise each block's writeLead(), write() and written() are
// one role, in that order.
class PipelinePhase {
 public:
  virtual ~PipelinePhase() = default;

  // A block with its buffers made, or null when memory runs out. Blocks
  // are made as the run needs them, up to the pool's size, and reused.
  virtual std::unique_ptr<PipelineBlock> newBlock() = 0;

  enum class Read {
    kBlock,  // the block holds the next part; more may follow
    kLast,   // the block holds the last part (or the read error that ends
             // the input): read() is not called again
    kNone,   // nothing was left to read: the block is unused
  };
  // Fills block with the next part of the input. A read error is kept in
  // the block, for write() to report in its place, and ends the input.
  virtual Read read(PipelineBlock& block) = 0;

  // Turns what read() left in block into what write() writes. Must not
  // throw.
  virtual void work(PipelineBlock& block) = 0;

  // Writes what work() left in block. False stops the run: nothing after
  // this block is read, worked on or written (a lead stream apart may have
  // written blocks after it already).
  virtual bool write(PipelineBlock& block) = 0;

  // Whether writeLead() is a role of its own, beside write(). Asked once,
  // before the run.
  virtual bool leadApart() const { return false; }

  // Writes block's part of the lead stream. False ends the lead stream:
  // the blocks after this one are written without it, and the phase's
  // written() says whether the run goes on.
  virtual bool writeLead(PipelineBlock& block) {
    (void)block;
    return true;
  }

  // Ends block once write() and writeLead() have written it, in input
  // order, before the next block's write(). False stops the run as a
  // failed write() does.
  virtual bool written(PipelineBlock& block) {
    (void)block;
    return true;
  }
};

// Runs phase until its input is over and every block read is written, or
// until a write() or a written() returns false, on up to
// shape.threadCount() threads, the caller's one of them. Threads are
// started only as blocks wait for them, and the pool holds four blocks more
// than there are threads, at most two per thread and six in all; a thread
// or a block that the system cannot give is done without, down to the
// caller and one block. Returns false when a write() or a written()
// stopped the run. Throws std::bad_alloc when not even one block can be
// made.
bool runPipeline(PipelinePhase& phase, PipelineShape const& shape);

}  // namespace acesso

#endif  // ACESSO_PIPELINE_PIPELINE_H_
