// SPDX-License-Identifier: MIT
#include "listing/block_pairs.h"

namespace acesso {

namespace block_pairs {

void keepStopItem(char const* item, char const* end, QueryReader::Stop why,
                  std::uint64_t line, BlockPairsEnd* found) {
  found->stop = why;
  found->stop_line = line;
  char const* p = item;
  while (p != end && !isSpace(static_cast<unsigned char>(*p))) ++p;
  std::size_t const size = static_cast<std::size_t>(p - item);
  found->item_cut = size > QueryReader::kItemLimit;
  found->item_size = found->item_cut ? QueryReader::kItemLimit : size;
  for (std::size_t k = 0; k < found->item_size; ++k) found->item[k] = item[k];
}

}  // namespace block_pairs

}  // namespace acesso
