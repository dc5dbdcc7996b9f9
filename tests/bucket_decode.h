// SPDX-License-Identifier: MIT
// The decoding of a bucket image into a Bucket, field by field, for tests
// and fuzz targets: the programs read stored slots through SlotView, and
// this full decoding is what the tests hold that reading to.
#ifndef ACESSO_TESTS_BUCKET_DECODE_H_
#define ACESSO_TESTS_BUCKET_DECODE_H_

#include "format/bucket.h"

namespace acesso {

// Replaces slot with the slot at index (0 to 2) stored in image. Whatever
// the bytes, a text field is taken only up to its width: a field without a
// NUL inside it is cut at the width.
void decodeSlot(Slot& slot, unsigned char const* image, int index);

// Replaces the whole of bucket with the image's content.
void decodeBucket(Bucket& bucket, unsigned char const* image);

}  // namespace acesso

#endif  // ACESSO_TESTS_BUCKET_DECODE_H_
