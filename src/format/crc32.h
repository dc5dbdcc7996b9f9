// SPDX-License-Identifier: MIT
// crc32: the CRC-32 of ISO-HDLC (as zlib and PNG compute it) over a run of
// bytes, which tells a journal written whole from one cut short or torn.
#ifndef ACESSO_FORMAT_CRC32_H_
#define ACESSO_FORMAT_CRC32_H_

#include <cstddef>
#include <cstdint>

namespace acesso {

// The CRC-32 of the n bytes at data, continued from crc, the CRC of the
// bytes before them (0 for none): crc32(crc32(0, a), b) is the CRC of a
// then b.
std::uint32_t crc32(std::uint32_t crc, void const* data, std::size_t n);

}  // namespace acesso

#endif  // ACESSO_FORMAT_CRC32_H_
