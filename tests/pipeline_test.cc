// SPDX-License-Identifier: MIT
#include "pipeline/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace acesso {

namespace {

// A phase over the numbers 0 to count - 1, a given number to a block: work
// squares them, and write appends them to what was written. Its calls are
// recorded so that the tests see their order.
class Numbers : public PipelinePhase {
 public:
  struct Block : PipelineBlock {
    std::vector<std::uint64_t> values;
    bool read_error = false;
  };

  Numbers(std::uint64_t count, std::size_t per_block)
      : count_(count), per_block_(per_block) {}

  // The block whose write returns false, and the block that a read error
  // ends the input in; -1 for none.
  std::int64_t stop_at = -1;
  std::int64_t read_error_at = -1;
  // Blocks after which newBlock gives none.
  std::size_t block_limit = 1000;
  // Ends the input with kLast on the last block rather than kNone after it.
  bool last_marks_end = false;

  std::unique_ptr<PipelineBlock> newBlock() override {
    if (blocks_made_ >= block_limit) return nullptr;
    ++blocks_made_;
    auto block = std::make_unique<Block>();
    block->values.reserve(per_block_);
    return block;
  }

  Read read(PipelineBlock& base) override {
    auto& block = static_cast<Block&>(base);
    EXPECT_FALSE(reading_.exchange(true)) << "two reads at once";
    block.values.clear();
    block.read_error = false;
    Read result = Read::kNone;
    if (static_cast<std::int64_t>(blocks_read_) == read_error_at) {
      block.read_error = true;
      result = Read::kLast;
    } else if (next_ < count_) {
      while (next_ < count_ && block.values.size() < per_block_) {
        block.values.push_back(next_++);
      }
      result = last_marks_end && next_ == count_ ? Read::kLast : Read::kBlock;
    }
    if (result != Read::kNone) {
      std::lock_guard<std::mutex> lock(mu_);
      events_.push_back("r" + std::to_string(blocks_read_++));
    }
    reading_ = false;
    return result;
  }

  void work(PipelineBlock& base) override {
    auto& block = static_cast<Block&>(base);
    // Later blocks finish first now and then, so the order of the writes
    // is the pipeline's doing.
    if (block.sequence % 3 == 0) std::this_thread::yield();
    for (std::uint64_t& v : block.values) v *= v;
    ++worked_;
  }

  bool write(PipelineBlock& base) override {
    auto& block = static_cast<Block&>(base);
    EXPECT_FALSE(writing_.exchange(true)) << "two writes at once";
    {
      std::lock_guard<std::mutex> lock(mu_);
      events_.push_back("w" + std::to_string(block.sequence));
    }
    bool const go_on = static_cast<std::int64_t>(block.sequence) != stop_at &&
                       !block.read_error;
    if (!block.read_error) {
      written_.insert(written_.end(), block.values.begin(), block.values.end());
    }
    writing_ = false;
    return go_on;
  }

  std::vector<std::uint64_t> const& written() const { return written_; }
  std::vector<std::string> const& events() const { return events_; }
  std::size_t blocksMade() const { return blocks_made_; }

 private:
  std::uint64_t const count_;
  std::size_t const per_block_;
  std::uint64_t next_ = 0;
  std::uint64_t blocks_read_ = 0;
  std::atomic<std::size_t> blocks_made_{0};
  std::atomic<int> worked_{0};
  std::atomic<bool> reading_{false};
  std::atomic<bool> writing_{false};
  std::mutex mu_;
  std::vector<std::string> events_;
  std::vector<std::uint64_t> written_;
};

std::vector<std::uint64_t> squares(std::uint64_t count) {
  std::vector<std::uint64_t> values;
  for (std::uint64_t v = 0; v < count; ++v) values.push_back(v * v);
  return values;
}

PipelineShape shape(int threads) {
  PipelineShape s;
  s.threads = threads;
  return s;
}

class PipelineTest : public ::testing::TestWithParam<int> {};

TEST_P(PipelineTest, WritesEveryBlockInInputOrder) {
  struct Case {
    std::uint64_t count;
    std::size_t per_block;
    bool last_marks_end;
  };
  for (Case const c :
       {Case{0, 3, false}, Case{1, 1, false}, Case{7, 3, true},
        Case{1000, 1, false}, Case{1000, 7, true}, Case{5000, 64, false}}) {
    Numbers phase(c.count, c.per_block);
    phase.last_marks_end = c.last_marks_end;
    EXPECT_TRUE(runPipeline(phase, shape(GetParam())));
    EXPECT_EQ(phase.written(), squares(c.count))
        << c.count << " numbers, " << c.per_block << " a block";
    EXPECT_LE(phase.blocksMade(), 2u * static_cast<unsigned>(GetParam()));
  }
}

TEST_P(PipelineTest, AWriteThatFailsStopsTheRunThere) {
  Numbers phase(1000, 10);
  phase.stop_at = 17;
  EXPECT_FALSE(runPipeline(phase, shape(GetParam())));
  // Blocks 0 to 17 are written, nothing after.
  EXPECT_EQ(phase.written(), squares(180));
}

TEST_P(PipelineTest, AReadErrorIsWrittenInItsPlaceAndEndsTheInput) {
  Numbers phase(1000, 10);
  phase.read_error_at = 5;
  EXPECT_FALSE(runPipeline(phase, shape(GetParam())));
  EXPECT_EQ(phase.written(), squares(50));
  EXPECT_EQ(phase.events().back(), "w5");
}

TEST_P(PipelineTest, RunsOnTheBlocksThatMemoryAllows) {
  for (std::size_t limit : {std::size_t{1}, std::size_t{2}}) {
    Numbers phase(500, 4);
    phase.block_limit = limit;
    EXPECT_TRUE(runPipeline(phase, shape(GetParam())));
    EXPECT_EQ(phase.written(), squares(500));
    EXPECT_LE(phase.blocksMade(), limit);
  }
}

TEST_P(PipelineTest, NoBlockAtAllIsOutOfMemory) {
  Numbers phase(10, 4);
  phase.block_limit = 0;
  EXPECT_THROW(runPipeline(phase, shape(GetParam())), std::bad_alloc);
}

INSTANTIATE_TEST_SUITE_P(Threads, PipelineTest, ::testing::Values(1, 2, 7));

// On one thread each block is written before the next is read: input typed
// at a terminal is answered line by line.
TEST(PipelineTest, OneThreadWritesEachBlockBeforeReadingTheNext) {
  Numbers phase(5, 1);
  EXPECT_TRUE(runPipeline(phase, shape(1)));
  EXPECT_EQ(phase.events(),
            (std::vector<std::string>{"r0", "w0", "r1", "w1", "r2", "w2", "r3",
                                      "w3", "r4", "w4"}));
  EXPECT_EQ(phase.blocksMade(), 1u);
}

// While a write waits, the other threads read and work every other block of
// the pool: a block freed by the writer, or by a worker that takes one,
// wakes a thread for the role that it opens even while the writer writes
// on. The write waits until every block made besides its own is worked (or
// the input is), and fails the test when that never comes.
TEST(PipelineTest, WhileAWriteWaitsTheOtherThreadsFillThePool) {
  static constexpr std::uint64_t kBlocks = 200;
  class WaitingWriter : public Numbers {
   public:
    WaitingWriter() : Numbers(kBlocks * 3, 3) {}
    void work(PipelineBlock& block) override {
      Numbers::work(block);
      ++worked_;
    }
    bool write(PipelineBlock& block) override {
      auto const deadline =
          std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!gave_up_) {
        std::uint64_t const ahead = block.sequence + blocksMade();
        if (worked_ >= std::min(ahead, kBlocks)) break;
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "block " << block.sequence << " waits for " << ahead
                        << " blocks worked, " << worked_ << " are";
          gave_up_ = true;
        }
        std::this_thread::yield();
      }
      return Numbers::write(block);
    }

   private:
    std::atomic<std::uint64_t> worked_{0};
    bool gave_up_ = false;  // the writer's: no more waits
  };
  for (int threads : {2, 7}) {
    SCOPED_TRACE(threads);
    WaitingWriter phase;
    EXPECT_TRUE(runPipeline(phase, shape(threads)));
    EXPECT_EQ(phase.written(), squares(600));
    if (HasFailure()) return;
  }
}

// A failure thrown on any thread reaches the caller once all have ended.
TEST(PipelineTest, AnExceptionInAnyThreadReachesTheCaller) {
  class Throwing : public Numbers {
   public:
    Throwing() : Numbers(1000, 5) {}
    bool write(PipelineBlock& block) override {
      if (block.sequence == 40) throw std::runtime_error("write failed");
      return Numbers::write(block);
    }
  };
  for (int threads : {1, 2, 7}) {
    Throwing phase;
    EXPECT_THROW(runPipeline(phase, shape(threads)), std::runtime_error);
    EXPECT_EQ(phase.written(), squares(200));
  }
}

TEST(PipelineShapeTest, ThreadCount) {
  EXPECT_EQ(shape(3).threadCount(), 3);
  int const automatic = PipelineShape().threadCount();
  EXPECT_GE(automatic, 1);
  EXPECT_LE(automatic, PipelineShape::kMaxThreads);
  EXPECT_EQ(PipelineShape().recordsPerBlock(42), 42u);
}

}  // namespace

}  // namespace acesso
