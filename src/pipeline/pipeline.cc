// SPDX-License-Identifier: MIT
// Every thread runs the same loop and takes whichever role is open, in this
// order: the lead stream's writer, when the next block for it is worked on
// (only where the lead is a role apart); the writer's, when the next block
// in input order is worked on and the block before it has ended; the
// reader's, when fewer blocks wait for work than there are threads and a
// block is free; a worker's, when a block waits. One lock guards the roles
// and the queues; the roles' calls run outside it. The blocks are large
// enough that the lock is taken a few times per block, never per record.
// A block ends (PipelinePhase::written) on the thread that finishes the
// last of its two writes, so that neither writer waits for the other.
// A thread that ends a role looks for the next one itself before it sleeps,
// so no role stays open while every thread sleeps; an idle thread is woken
// only for a role that opens while the thread that opened it is busy with
// another, one thread a role, and every thread once the run is over.
#include "pipeline/pipeline.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "port/memory.h"

namespace acesso {

int PipelineShape::threadCount() const {
  if (threads > 0) return threads;
  int const cores = availableCores();
  if (cores < 1) return 1;
  return cores < kMaxThreads ? cores : kMaxThreads;
}

namespace {

// With more threads, the writers are the run's critical path and the blocks
// beyond six only wait for them: each costs its first touch of about 3 MiB
// in page faults (about 700 a block), and the run gains nothing from it.
constexpr std::size_t kMaxBlocks = 6;

// Blocks in the pool for threads threads: one for each thread to work on,
// and a few more for the reader to fill and for blocks worked on ahead of
// the one being written; two at most for each thread, and kMaxBlocks in
// all.
std::size_t poolSize(int threads) {
  std::size_t const n = static_cast<std::size_t>(threads);
  std::size_t const size = n + 4 < 2 * n ? n + 4 : 2 * n;
  return size < kMaxBlocks ? size : kMaxBlocks;
}

class Scheduler {
 public:
  Scheduler(PipelinePhase& phase, int threads)
      : phase_(phase),
        max_threads_(threads),
        max_blocks_(poolSize(threads)),
        lead_apart_(phase.leadApart()),
        ready_(max_blocks_, nullptr),
        done_(max_blocks_, nullptr) {
    // Every list holds at most max_blocks_ blocks: with its room made here,
    // nothing is allocated while the run goes on but the blocks themselves,
    // which may fail, so that a thread started with no memory to spare
    // cannot fail in the middle of the run.
    made_.reserve(max_blocks_);
    free_.reserve(max_blocks_);
    threads_.reserve(static_cast<std::size_t>(max_threads_));
  }

  Scheduler(Scheduler const&) = delete;
  Scheduler& operator=(Scheduler const&) = delete;

  // Runs the caller's loop, then waits for every thread started.
  bool run() {
    std::unique_ptr<PipelineBlock> first = phase_.newBlock();
    if (first == nullptr) throw std::bad_alloc();
    free_.push_back(first.get());
    made_.push_back(std::move(first));
    loop();
    for (std::thread& thread : threads_) thread.join();
    if (failure_ != nullptr) std::rethrow_exception(failure_);
    return !stopped_;
  }

 private:
  using Lock = std::unique_lock<std::mutex>;

  // One thread's share of the run, until the run is over or stopped.
  void loop() {
    Lock lock(mu_);
    try {
      for (;;) {
        if (over()) {
          break;
        } else if (leadOpen()) {
          writeLeadInOrder(lock);
        } else if (writeOpen()) {
          writeInOrder(lock);
        } else if (mayRead()) {
          readOne(lock);
        } else if (ready_count_ != 0) {
          workOne(lock);
        } else {
          ++idle_;
          changed_.wait(lock);
          --idle_;
        }
      }
    } catch (...) {
      // A failure in any thread (no memory, say) stops the run; the caller
      // rethrows it once every thread has ended.
      if (!lock.owns_lock()) lock.lock();
      if (failure_ == nullptr) failure_ = std::current_exception();
      stopped_ = true;
    }
    changed_.notify_all();
  }

  int running() const { return 1 + static_cast<int>(threads_.size()); }

  // Whether every thread's loop ends.
  bool over() const { return stopped_ || (input_over_ && written_ == read_); }

  // Reading goes ahead while fewer blocks wait for work than there are
  // threads to take them, so a run on one thread writes each block before
  // it reads the next, and typed input is answered line by line.
  bool mayRead() const {
    if (reading_ || input_over_) return false;
    if (ready_count_ >= static_cast<std::size_t>(running())) return false;
    return !free_.empty() || (made_.size() < max_blocks_ && !pool_full_);
  }

  // Block sequence, once it is worked on and until it ends; else null.
  PipelineBlock* worked(std::uint64_t sequence) const {
    PipelineBlock* const block = done_[sequence % max_blocks_];
    return block != nullptr && block->sequence == sequence ? block : nullptr;
  }

  // Whether the lead stream has written block sequence, or needs not.
  bool leadHas(std::uint64_t sequence) const {
    return !lead_apart_ || lead_ended_ || lead_next_ > sequence;
  }

  bool leadOpen() const {
    return lead_apart_ && !lead_writing_ && !lead_ended_ &&
           worked(lead_next_) != nullptr;
  }

  // The next block's write(): it is worked on, and the block before it has
  // ended.
  bool writeOpen() const {
    return !writing_ && !write_done_ && worked(written_) != nullptr;
  }

  // Roles open to a thread that looks for one.
  std::size_t openRoles() const {
    return ready_count_ + (leadOpen() ? 1 : 0) + (writeOpen() ? 1 : 0) +
           (mayRead() ? 1 : 0);
  }

  // Wakes an idle thread when more roles are open than the calling thread
  // takes: none when it goes on with its own, one when it ends it.
  void wakeForOpenRoles(bool goes_on) {
    if (idle_ > 0 && openRoles() > (goes_on ? 0u : 1u)) changed_.notify_one();
  }

  // Runs call without the lock, which it holds again after, also when call
  // throws.
  template <typename Call>
  bool unlocked(Lock& lock, Call call) {
    lock.unlock();
    bool result = false;
    try {
      result = call();
    } catch (...) {
      lock.lock();
      throw;
    }
    lock.lock();
    return result;
  }

  void readOne(Lock& lock) {
    reading_ = true;
    PipelineBlock* block = nullptr;
    if (!free_.empty()) {
      block = free_.back();
      free_.pop_back();
    } else {
      lock.unlock();
      std::unique_ptr<PipelineBlock> made = phase_.newBlock();
      lock.lock();
      if (made == nullptr) {
        pool_full_ = true;  // the blocks made so far have to do
        reading_ = false;
        return;
      }
      block = made.get();
      made_.push_back(std::move(made));
    }
    lock.unlock();
    PipelinePhase::Read read;
    try {
      read = phase_.read(*block);
    } catch (...) {
      lock.lock();
      free_.push_back(block);
      reading_ = false;
      throw;
    }
    lock.lock();
    reading_ = false;
    if (read == PipelinePhase::Read::kNone) {
      free_.push_back(block);
      input_over_ = true;
    } else {
      block->sequence = read_++;
      ready_[(ready_first_ + ready_count_++) % max_blocks_] = block;
      if (read == PipelinePhase::Read::kLast) input_over_ = true;
      // The block is one role for an idle thread, or for one started.
      if (idle_ > 0) {
        changed_.notify_one();
      } else {
        startThreadIfWanted();
      }
    }
    if (over()) changed_.notify_all();
  }

  void workOne(Lock& lock) {
    PipelineBlock* const block = ready_[ready_first_];
    ready_first_ = (ready_first_ + 1) % max_blocks_;
    --ready_count_;
    // With one block fewer waiting, the reader's role may open.
    if (idle_ > 0 && mayRead()) changed_.notify_one();
    lock.unlock();
    phase_.work(*block);
    lock.lock();
    // A write of this block that no one makes is this thread's next; where
    // both of its writes open, the other one is another thread's.
    done_[block->sequence % max_blocks_] = block;
    if (openRoles() > 1) {
      if (idle_ > 0) {
        changed_.notify_one();
      } else {
        startThreadIfWanted();
      }
    }
  }

  // Writes the lead stream's blocks in input order for as long as the next
  // one is worked on, and ends each block whose write() is made already.
  void writeLeadInOrder(Lock& lock) {
    lead_writing_ = true;
    while (!stopped_ && !lead_ended_) {
      PipelineBlock* const block = worked(lead_next_);
      if (block == nullptr) break;
      bool const led =
          unlocked(lock, [this, block] { return phase_.writeLead(*block); });
      std::uint64_t const sequence = lead_next_++;
      if (!led) lead_ended_ = true;
      if (sequence == written_ && write_done_) endBlock(lock, block);
      wakeForOpenRoles(!lead_ended_ && worked(lead_next_) != nullptr);
    }
    lead_writing_ = false;
  }

  // Writes blocks in input order for as long as the next one is worked on:
  // where the lead is no role apart, its part first. A block whose lead is
  // still being written is left for the lead's writer to end.
  void writeInOrder(Lock& lock) {
    writing_ = true;
    while (!stopped_ && !write_done_) {
      PipelineBlock* const block = worked(written_);
      if (block == nullptr) break;
      if (!lead_apart_ && !lead_ended_ &&
          !unlocked(lock, [this, block] { return phase_.writeLead(*block); })) {
        lead_ended_ = true;
      }
      if (!unlocked(lock, [this, block] { return phase_.write(*block); })) {
        stopped_ = true;
        break;
      }
      write_done_ = true;
      if (!leadHas(written_)) break;
      endBlock(lock, block);
      wakeForOpenRoles(worked(written_) != nullptr);
    }
    writing_ = false;
  }

  // Ends block, the next in input order, once both of its writes are
  // made: the phase's written(), then the block back to the pool.
  void endBlock(Lock& lock, PipelineBlock* block) {
    bool const ended =
        unlocked(lock, [this, block] { return phase_.written(*block); });
    done_[written_ % max_blocks_] = nullptr;
    ++written_;
    write_done_ = false;
    free_.push_back(block);
    if (!ended) stopped_ = true;
    if (over()) changed_.notify_all();
  }

  // A block waits and no thread is idle to take it: one more thread, while
  // there are fewer than allowed and the system gives one. None once the
  // run is stopped, since the caller then joins the threads.
  void startThreadIfWanted() {
    if (stopped_ || idle_ > 0 || no_more_threads_ ||
        running() >= max_threads_) {
      return;
    }
    try {
      threads_.emplace_back(&Scheduler::loop, this);
    } catch (std::system_error const&) {
      no_more_threads_ = true;
    } catch (std::bad_alloc const&) {
      no_more_threads_ = true;
    }
  }

  PipelinePhase& phase_;
  int const max_threads_;
  std::size_t const max_blocks_;
  bool const lead_apart_;

  std::mutex mu_;  // guards everything below
  std::condition_variable changed_;
  std::vector<std::unique_ptr<PipelineBlock>> made_;
  std::vector<PipelineBlock*> free_;
  // Read, in input order, to work on: ready_count_ of them from
  // ready_first_ on, round the vector.
  std::vector<PipelineBlock*> ready_;
  std::size_t ready_first_ = 0;
  std::size_t ready_count_ = 0;
  std::vector<PipelineBlock*> done_;  // worked on, at sequence % max_blocks_
  std::vector<std::thread> threads_;  // started, besides the caller
  std::uint64_t read_ = 0;            // blocks read so far
  std::uint64_t written_ = 0;         // blocks ended so far
  std::uint64_t lead_next_ = 0;       // the lead stream's next block
  int idle_ = 0;                      // threads waiting for a role
  bool reading_ = false;
  bool writing_ = false;
  bool write_done_ = false;  // the next block to end has had its write()
  bool lead_writing_ = false;
  bool lead_ended_ = false;  // a writeLead() returned false
  bool input_over_ = false;
  bool stopped_ = false;
  bool pool_full_ = false;
  bool no_more_threads_ = false;
  std::exception_ptr failure_;
};

}  // namespace

bool runPipeline(PipelinePhase& phase, PipelineShape const& shape) {
  Scheduler scheduler(phase, shape.threadCount());
  return scheduler.run();
}

}  // namespace acesso
