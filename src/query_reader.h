// QueryReader: the (slot, bucket) number pairs of a query file, parsed from
// an InputFile's blocks without a locale and in constant memory.
#ifndef ACESSO_QUERY_READER_H_
#define ACESSO_QUERY_READER_H_

#include <cstdint>

#include "input_file.h"

// The numbers are decimal with an optional sign, separated by white space
// (space, tab, LF, CR, vertical tab, form feed). A number ends at the first
// byte that is not a digit; the next one starts after the white space that
// follows. Reading stops at the first item that is not a number, at a number
// outside the int32 range, and at the end of the file.
class QueryReader {
 public:
  explicit QueryReader(InputFile& input) : input_(input) {}

  // Reads the next slot number and bucket number. False when no whole pair
  // is left: a trailing single number is dropped.
  bool next(std::int32_t* slot, std::int32_t* bucket) {
    return nextNumber(slot) && nextNumber(bucket);
  }

  // True when reading stopped on a read error rather than on the text.
  bool failed() const { return input_.failed(); }

 private:
  // Reads the next number, across block ends and with any number of
  // digits. False once reading has stopped.
  bool nextNumber(std::int32_t* value);
  // The next unread byte, refilling as needed; -1 at the end or on error.
  int peek();

  InputFile& input_;
  bool stopped_ = false;
};

#endif  // ACESSO_QUERY_READER_H_
