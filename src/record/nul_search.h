// SPDX-License-Identifier: MIT
// The search for the first NUL byte in a text piece of a width known when
// compiling, a machine word at a time when the piece holds none.
#ifndef ACESSO_RECORD_NUL_SEARCH_H_
#define ACESSO_RECORD_NUL_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace acesso {

// The bytes of a word that hold zero, each marked by its high bit: a word w
// holds a zero byte exactly when (w - 0x01...01) & ~w & 0x80...80 is not
// zero. Only whether the result is zero is used, so the order of the bytes in
// the word does not matter.
inline std::uint64_t zeroBytes(std::uint64_t w) {
  return (w - 0x0101010101010101u) & ~w & 0x8080808080808080u;
}

inline std::uint32_t zeroBytes(std::uint32_t w) {
  return (w - 0x01010101u) & ~w & 0x80808080u;
}

template <typename Word>
inline Word loadWord(char const* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// True when one of the N bytes at p, N >= 4, is NUL. The bytes are tested a
// word at a time, in registers, with no call and no branch. A width that is
// not a whole number of words ends with a word that overlaps the one before
// it, so that only the N bytes are read.
template <std::size_t N>
inline bool containsNul(char const* p) {
  static_assert(N >= 4, "a piece of four bytes at least");
  if constexpr (N >= 8) {
    std::uint64_t zeros = 0;
    for (std::size_t i = 0; i + 8 <= N; i += 8) {
      zeros |= zeroBytes(loadWord<std::uint64_t>(p + i));
    }
    if constexpr (N % 8 != 0) {
      zeros |= zeroBytes(loadWord<std::uint64_t>(p + N - 8));
    }
    return zeros != 0;
  } else {
    return (zeroBytes(loadWord<std::uint32_t>(p)) |
            zeroBytes(loadWord<std::uint32_t>(p + N - 4))) != 0;
  }
}

// The length of the text at p that ends at its first NUL, but at most N
// bytes. A piece without a NUL, the usual case, costs no more than
// containsNul; only a piece with one is searched again for its position.
template <std::size_t N>
inline std::size_t lengthToNul(char const* p) {
  if (!containsNul<N>(p)) return N;
  return static_cast<std::size_t>(
      static_cast<char const*>(std::memchr(p, '\0', N)) - p);
}

}  // namespace acesso

#endif  // ACESSO_RECORD_NUL_SEARCH_H_
