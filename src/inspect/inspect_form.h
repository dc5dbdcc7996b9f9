// SPDX-License-Identifier: MIT
// InspectForm: one form of acesso-inspect's output (the table, CSV, the
// map). The run reads the file and hands each form what it found; the form
// alone decides what that looks like, so a new form is a new class.
#ifndef ACESSO_INSPECT_INSPECT_FORM_H_
#define ACESSO_INSPECT_INSPECT_FORM_H_

#include <cstdint>
#include <string>

#include "format/bucket.h"
#include "format/bucket_check.h"
#include "inspect/inspect_summary.h"

namespace acesso {

class InspectForm {
 public:
  virtual ~InspectForm() = default;

  // What comes before the first slot of a whole file.
  virtual void appendHeading(std::string* dst) = 0;

  // The slot at index (0 to 2) of bucket (from 1), with what ends it. Slots
  // come in file order; with --faults only those that the run shows.
  virtual void appendRow(std::string* dst, std::uint64_t bucket, int index,
                         SlotReport const& slot) = 0;

  // What follows the last slot: summary counts every slot of the file and
  // the bytes past its last whole bucket.
  virtual void appendSummary(std::string* dst,
                             InspectSummary const& summary) = 0;

  // The whole output for one bucket shown alone: image is bucket number
  // (from 1) of a file of `buckets` whole buckets.
  virtual void appendBucket(std::string* dst, unsigned char const* image,
                            std::uint64_t number, std::uint64_t buckets) = 0;

 protected:
  // The rows of the slots of image, bucket number, as a whole file's
  // rows come: a form that shows one bucket alone as its rows.
  void appendRowsOf(std::string* dst, unsigned char const* image,
                    std::uint64_t number) {
    for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
      appendRow(dst, number, i, checkSlot(image, i));
    }
  }
};

}  // namespace acesso

#endif  // ACESSO_INSPECT_INSPECT_FORM_H_
