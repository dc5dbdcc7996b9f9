// SPDX-License-Identifier: MIT
#include "pipeline/pipeline.h"

#include <new>

#include "port/cores.h"

namespace acesso {

int PipelineShape::threadCount() const {
  int const wanted = threads > 0 ? threads : availableCores();
  if (wanted < 1) return 1;
  return threads > 0 || wanted <= kMaxThreads ? wanted : kMaxThreads;
}

bool runPipeline(PipelinePhase& phase, PipelineShape const&) {
  std::unique_ptr<PipelineBlock> block = phase.newBlock();
  if (block == nullptr) throw std::bad_alloc();
  for (std::uint64_t sequence = 0;; ++sequence) {
    PipelinePhase::Read const read = phase.read(*block);
    if (read == PipelinePhase::Read::kNone) return true;
    block->sequence = sequence;
    phase.work(*block);
    if (!phase.write(*block)) return false;
    if (read == PipelinePhase::Read::kLast) return true;
  }
}

}  // namespace acesso
