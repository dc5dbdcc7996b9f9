// SPDX-License-Identifier: MIT
// The run of acesso-inspect: a data file read bucket by bucket and shown in
// one of its forms (the table, CSV, the map), slot by slot, or one bucket
// shown alone, with every slot checked for faults.
#ifndef ACESSO_INSPECT_INSPECT_H_
#define ACESSO_INSPECT_INSPECT_H_

#include <cstdint>
#include <string>

#include "inspect/inspect_map.h"
#include "io/console.h"
#include "io/file_names.h"
#include "io/text_encoding.h"
#include "port/file_system.h"

namespace acesso {

struct InspectOptions {
  // The data file; "-" for standard input, which is read front to back.
  std::string path = kDefaultDataFile;
  enum class Form { kTable, kCsv, kMap };
  Form form = Form::kTable;
  // The map's width and colours (see mapLookFor).
  MapLook map_look;
  // Only the rows of slots that have a fault or an ignored name, when all
  // buckets are shown.
  bool faults = false;
  std::uint64_t bucket = 0;  // the one bucket to show, from 1; 0 for all
  // How record text is shown: bytes as they stand under kBytes, else by
  // the locale's character set (Console::showsUtf8).
  Encoding encoding = Encoding::kAuto;
};

// Writes the chosen form of the file to the console's output and a line on
// its error stream for each failure, and returns the exit status: 0 when no
// slot shown has a fault and the file ends at a whole bucket, 1 otherwise, and
// 1 when the file cannot be opened or read, when the bucket asked for is not
// one of the file's whole buckets, or when out cannot be written. One bucket is
// read by its position where the file is a regular file of known size, and
// otherwise found by reading the file front to back (standard input, a pipe, a
// file whose size the system does not give, as under /proc), with the same
// result. A bucket past where a file that shrinks meanwhile now ends is
// told as for a file that short. The file is opened through file_system.
int runInspect(Console& console, InspectOptions const& options,
               FileSystem& file_system = FileSystem::system());

}  // namespace acesso

#endif  // ACESSO_INSPECT_INSPECT_H_
