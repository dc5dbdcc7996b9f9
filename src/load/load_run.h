// The load run: every record line of the student file echoed and packed,
// three to a bucket, into a new data file.
#ifndef ACESSO_LOAD_LOAD_RUN_H_
#define ACESSO_LOAD_LOAD_RUN_H_

#include <string>

#include "io/console.h"

// Reads students_path line by line up to its first empty line or its end.
// Each line becomes a record (extrairAluno), whose text form is echoed as one
// line on the console's output. Records are gathered in a Bucket; every full
// bucket is appended to data_path, and a last bucket with one or two
// records is appended too, its unused slots empty (SLOT_VAZIO, default
// record). So bucket k holds the records of lines 3k-2, 3k-1 and 3k.
//
// When non-empty lines follow the empty line that ends the records, the rest
// of the file is read to count them, and one warning line on the error
// stream gives the empty line's number and that count.
//
// students_path "-" reads standard input, which messages call "standard
// input" (InputFile). When that is a terminal, each record is echoed as soon
// as its line is entered, and the empty line ends the input: nothing after
// it is waited for.
//
// The buckets go to a new file that takes data_path's place once it is
// whole (BucketWriter, ReplacingFile). Returns true when the whole student
// file was read and the data file written, closed and put in place.
// Otherwise it has reported the file and the system's reason on the
// console's error stream and returns false; the data file is then the one
// that was there before, unless it is written in place (a device).
bool runLoad(std::string const& students_path, std::string const& data_path,
             Console& console);

#endif  // ACESSO_LOAD_LOAD_RUN_H_
