// SPDX-License-Identifier: MIT
#include "pipeline/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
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

// A phase of Numbers with a lead stream: writeLead() appends each block's
// numbers to a list of its own, and written() records that the block ended.
// Each call is an event, so that the tests see their order.
class Led : public Numbers {
 public:
  Led(std::uint64_t count, std::size_t per_block, bool apart)
      : Numbers(count, per_block), apart_(apart) {}

  // The block whose writeLead() returns false, and whether written() then
  // stops the run there, as the load's does; -1 for none.
  std::int64_t lead_fails_at = -1;

  using Numbers::written;
  bool leadApart() const override { return apart_; }

  bool writeLead(PipelineBlock& base) override {
    auto& block = static_cast<Block&>(base);
    EXPECT_FALSE(leading_.exchange(true)) << "two lead writes at once";
    record("l", block.sequence);
    bool const led = static_cast<std::int64_t>(block.sequence) != lead_fails_at;
    if (led) {
      std::lock_guard<std::mutex> lock(mu_);
      led_.insert(led_.end(), block.values.begin(), block.values.end());
    }
    leading_ = false;
    return led;
  }

  bool write(PipelineBlock& block) override {
    record("w", block.sequence);
    return Numbers::write(block);
  }

  bool written(PipelineBlock& block) override {
    record("e", block.sequence);
    return static_cast<std::int64_t>(block.sequence) < lead_fails_at ||
           lead_fails_at < 0;
  }

  std::vector<std::uint64_t> led() {
    std::lock_guard<std::mutex> lock(mu_);
    return led_;
  }
  // The calls of the writing roles, in the order they began: "l3" the lead
  // of block 3, "w3" its write, "e3" its end.
  std::vector<std::string> writes() {
    std::lock_guard<std::mutex> lock(mu_);
    return writes_;
  }

 protected:
  void record(char const* what, std::uint64_t sequence) {
    std::lock_guard<std::mutex> lock(mu_);
    writes_.push_back(what + std::to_string(sequence));
  }

 private:
  bool const apart_;
  std::atomic<bool> leading_{false};
  std::mutex mu_;
  std::vector<std::uint64_t> led_;
  std::vector<std::string> writes_;
};

// Where in writes each call of one kind stands, by block: -1 where none.
std::vector<std::ptrdiff_t> places(std::vector<std::string> const& writes,
                                   char kind, std::size_t blocks) {
  std::vector<std::ptrdiff_t> at(blocks, -1);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (writes[i][0] != kind) continue;
    std::size_t const block = std::stoul(writes[i].substr(1));
    if (block < blocks && at[block] == -1) {
      at[block] = static_cast<std::ptrdiff_t>(i);
    } else {
      ADD_FAILURE() << writes[i] << " again, or past the last block";
    }
  }
  return at;
}

class LeadStreamTest : public ::testing::TestWithParam<int> {};

// Each stream is written in input order, a block ends once both have it,
// and the next block's write() waits for that end; the lead may run ahead.
TEST_P(LeadStreamTest, BothStreamsInInputOrderAndEachBlockEndsAfterBoth) {
  for (bool const apart : {false, true}) {
    SCOPED_TRACE(apart ? "the lead apart" : "the lead before each write");
    std::size_t const blocks = 300;
    Led phase(blocks * 3, 3, apart);
    EXPECT_TRUE(runPipeline(phase, shape(GetParam())));
    EXPECT_EQ(phase.written(), squares(blocks * 3));
    EXPECT_EQ(phase.led(), squares(blocks * 3));
    std::vector<std::string> const writes = phase.writes();
    std::vector<std::ptrdiff_t> const lead = places(writes, 'l', blocks);
    std::vector<std::ptrdiff_t> const write = places(writes, 'w', blocks);
    std::vector<std::ptrdiff_t> const end = places(writes, 'e', blocks);
    for (std::size_t k = 0; k < blocks; ++k) {
      SCOPED_TRACE("block " + std::to_string(k));
      ASSERT_GE(lead[k], 0);
      ASSERT_GE(write[k], 0);
      ASSERT_GT(end[k], std::max(lead[k], write[k]));
      if (!apart) {
        ASSERT_LT(lead[k], write[k]);
      }
      if (k == 0) continue;
      ASSERT_GT(lead[k], lead[k - 1]);
      ASSERT_GT(write[k], end[k - 1]);
    }
  }
}

// A lead write that fails ends the lead there; that block is still written
// and ended, and its end stops the run: nothing after it is written.
TEST_P(LeadStreamTest, AFailedLeadWriteStopsTheRunAtItsBlocksEnd) {
  for (bool const apart : {false, true}) {
    SCOPED_TRACE(apart ? "the lead apart" : "the lead before each write");
    Led phase(1000, 10, apart);
    phase.lead_fails_at = 17;
    EXPECT_FALSE(runPipeline(phase, shape(GetParam())));
    EXPECT_EQ(phase.led(), squares(170));
    EXPECT_EQ(phase.written(), squares(180));
    std::vector<std::string> const writes = phase.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "l17"), 1);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "l18"), 0);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), "e17");
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, LeadStreamTest, ::testing::Values(1, 2, 7));

// Apart, the two streams of one block are written at the same time: each
// block's write() waits until its lead write has begun, and each lead
// write until the write() of its block has begun, which only two threads
// writing at once can give. The wait fails the test when it never comes.
TEST(LeadStreamTest, ApartTwoThreadsWriteOneBlocksTwoStreamsAtOnce) {
  class Meeting : public Led {
   public:
    Meeting() : Led(60, 3, true) {}
    bool writeLead(PipelineBlock& block) override {
      lead_at_ = block.sequence + 1;
      meet(write_at_, block.sequence + 1);
      return Led::writeLead(block);
    }
    bool write(PipelineBlock& block) override {
      write_at_ = block.sequence + 1;
      meet(lead_at_, block.sequence + 1);
      return Led::write(block);
    }

   private:
    void meet(std::atomic<std::uint64_t> const& other, std::uint64_t at) {
      auto const deadline =
          std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!gave_up_ && other < at) {
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "block " << at - 1 << ": its other stream never "
                        << "began while this one was being written";
          gave_up_ = true;
        }
        std::this_thread::yield();
      }
    }
    std::atomic<std::uint64_t> lead_at_{0};   // the lead's block, from 1
    std::atomic<std::uint64_t> write_at_{0};  // write()'s block, from 1
    std::atomic<bool> gave_up_{false};
  };
  for (int threads : {2, 7}) {
    SCOPED_TRACE(threads);
    Meeting phase;
    EXPECT_TRUE(runPipeline(phase, shape(threads)));
    EXPECT_EQ(phase.written(), squares(60));
    if (HasFailure()) return;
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
