// SPDX-License-Identifier: MIT
// imprimir: the address query listing, which prints the record at every
// (slot, bucket) address of a query file, reading each bucket by position.
#ifndef ACESSO_LISTING_IMPRIMIR_H_
#define ACESSO_LISTING_IMPRIMIR_H_

#include <memory>
#include <string>

#include "io/console.h"
#include "io/input_file.h"
#include "pipeline/pipeline.h"
#include "port/file_system.h"

namespace acesso {

// Opens data_path and queries_path (a UTF-8 byte-order mark at its start
// skipped); when either fails, reports each that
// failed on the error stream and returns false, having printed nothing.
// Otherwise prints "\n", then for every pair of the query file the heading
// "Bucket <b> \t Slot <s> \n" and the record line "<text form> \n" of slot
// s of bucket b, read from the data file afresh. A pair that addresses no
// record is a miss: the record line is " \n", and one line on the error
// stream says why. Where the reading of the query file stopped early, one
// warning line says so.
//
// queries_path "-" reads standard input, which messages call "standard
// input". When that is a terminal, each pair is answered as soon as its line
// is entered: no pair is read ahead, and the heading and the record line (or
// the miss's line) are shown before the next line is waited for. An item
// there that is not a number, or a number out of range, stops nothing: its
// warning is shown at once, the rest of its line is skipped (QueryReader::
// skipLine) and the next line is read. The end of the input (Ctrl-D; Ctrl-Z
// Enter on Windows) ends the listing.
//
// After the last pair it closes both files, pauses for one character of
// input (unless the output's reader has gone, Console::readerGone) and
// returns true. A read error in the query file is reported and
// makes it return false, without the pause.
//
// When data_file is not null, the data file is read through it (the file
// that the load wrote, see runLoad), which the listing takes, and data_path
// only names it in the messages.
//
// The pairs are looked up and their text made on the threads and in the
// blocks that shape gives; what is printed is the same for every shape.
//
// When query_file is not null, it is the query file, opened already (as
// InputFile::open with the mark skipped does), and queries_path only names
// it in the messages; it stays the caller's, and is closed here. Files are
// opened and mapped through file_system.
bool imprimir(std::string const& data_path, std::string const& queries_path,
              Console& console,
              std::unique_ptr<ReadableFile> data_file = nullptr,
              PipelineShape shape = {}, InputFile* query_file = nullptr,
              FileSystem& file_system = FileSystem::system());

}  // namespace acesso

#endif  // ACESSO_LISTING_IMPRIMIR_H_
