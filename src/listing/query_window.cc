// SPDX-License-Identifier: MIT
#include "listing/query_window.h"

namespace acesso {

void QueryWindow::fill() {
  // With a depth of 16, read_ at 20 and listed_ at 5 leave 15 pairs waiting, so one more goes into
  // ring_[4], already handed out.
  while (!ended_ && read_ - listed_ < depth_) {
    QueryPair& pair = ring_[read_ % kDepth];
    if (!pairs_.next(&pair.slot, &pair.bucket)) {
      ended_ = true;
      return;
    }
    if (pair.slotValid()) {
      pair.where = file_.locate(pair.bucket);
      file_.willRead(pair.where, pair.slot - 1);
    }
    ++read_;
  }
}

}  // namespace acesso
