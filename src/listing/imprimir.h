// imprimir: the address query listing, which prints the record at every
// (slot, bucket) address of a query file, reading each bucket by position.
#ifndef ACESSO_LISTING_IMPRIMIR_H_
#define ACESSO_LISTING_IMPRIMIR_H_

#include <string>

#include "io/console.h"

// Opens data_path (binary) and queries_path (text); when either fails,
// reports each that failed on the error stream and returns false, having
// printed nothing. Otherwise prints "\n", then for every pair of the query
// file the heading "Bucket <b> \t Slot <s> \n" and the record line
// "<text form> \n" of slot s of bucket b, reading that bucket afresh.
//
// A pair whose slot is outside 1 to 3, or whose bucket has no whole image in
// the data file, is a miss: its record line is that of an empty slot (" \n")
// and one line on the error stream names the slot and the bucket. Later pairs
// are unaffected.
//
// When the reading stopped at an item that is not a number in the int32
// range, or left a single number at the end, one warning line on the error
// stream names the query file's line (and the item).
//
// queries_path "-" reads standard input, which messages call "standard
// input". When that is a terminal, each pair is answered as soon as its line
// is entered: no pair is read ahead, and the heading and the record line (or
// the miss's line) are shown before the next line is waited for. The end of
// the input (Ctrl-D; Ctrl-Z Enter on Windows) ends the listing.
//
// After the last pair it closes both files, pauses for one character of
// input and returns true. A read error in the query file is reported and
// makes it return false, without the pause.
bool imprimir(std::string const& data_path, std::string const& queries_path,
              Console& console);

#endif  // ACESSO_LISTING_IMPRIMIR_H_
