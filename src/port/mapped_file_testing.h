// SPDX-License-Identifier: MIT
// For tests only: the hook that makes MappedFile do without its mapping.
#ifndef ACESSO_PORT_MAPPED_FILE_TESTING_H_
#define ACESSO_PORT_MAPPED_FILE_TESTING_H_

namespace acesso {

// Makes every later MappedFile::open succeed with no mapping when the file
// opens, as when the system has no address space left for it, or restores
// the normal behaviour. For tests of the reads that do without the mapping.
void refuseMappingsForTesting(bool refuse);

}  // namespace acesso

#endif  // ACESSO_PORT_MAPPED_FILE_TESTING_H_
