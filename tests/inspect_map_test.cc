// SPDX-License-Identifier: MIT
#include "inspect/inspect_map.h"

#include <gtest/gtest.h>

#include <string>

#include "format/bucket.h"
#include "format/bucket_format.h"

namespace acesso {

namespace {

SlotReport slot(std::int32_t status, unsigned faults = 0,
                unsigned ignored = 0) {
  SlotReport r;
  r.status = status;
  r.faults = faults;
  r.ignored = ignored;
  return r;
}

TEST(InspectMapTest, EachSlotHasTheCharacterOfItsStateOrOfItsFault) {
  struct Case {
    SlotReport slot;
    char want;
  } const cases[] = {
      {slot(SLOT_OCUPADO), '#'},
      {slot(SLOT_VAZIO), '.'},
      {slot(SLOT_LIBERADO), 'r'},
      // Ignored bytes are no fault: the state shows.
      {slot(SLOT_OCUPADO, 0, kIgnoredHeader | kIgnoredReserved), '#'},
      {slot(7, kFaultState), '!'},
      {slot(SLOT_OCUPADO, kFaultNomeUnterminated), '!'},
      {slot(SLOT_VAZIO, kFaultMatriculaUnterminated), '!'},
      {slot(SLOT_LIBERADO, kFaultEnderecoUnterminated), '!'},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(mapCharacter(c.slot), c.want) << c.slot.status;
  }
}

// A line of g groups takes 7 + 40g columns; narrower than one group, a line
// still holds one.
TEST(InspectMapTest, LinesHoldTheWholeGroupsOfTenThatFit) {
  struct Case {
    std::size_t columns;
    std::uint64_t buckets;
  } const cases[] = {
      {0, 10},   {20, 10},  {47, 10},  {80, 10},  {86, 10},    {87, 20},
      {126, 20}, {127, 30}, {132, 30}, {167, 40}, {1007, 250},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(mapBucketsPerLine(c.columns), c.buckets) << c.columns;
  }
}

// Rows in file order for `buckets` buckets, slot states by a rule that puts
// every character on the map.
std::string draw(MapLook const& look, std::uint64_t buckets, std::size_t tail) {
  InspectMap map(look);
  std::string text;
  InspectSummary summary;
  map.appendHeading(&text);
  for (std::uint64_t b = 1; b <= buckets; ++b) {
    for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
      std::int32_t const status =
          static_cast<std::int32_t>((b + static_cast<std::uint64_t>(i)) % 3);
      SlotReport const s =
          slot(status, b % 7 == 0 && i == 1 ? unsigned{kFaultState} : 0u);
      summary.add(s);
      map.appendRow(&text, b, i, s);
    }
  }
  summary.buckets = buckets;
  summary.tail = tail;
  map.appendSummary(&text, summary);
  return text;
}

std::string const kLegend =
    "# occupied  . empty  r released  ! fault  ??? partial bucket\n";

TEST(InspectMapTest, LinesStartWithTheirFirstBucketAndEndAtTheirLast) {
  std::string const text = draw(MapLook{}, 12, 5);
  std::string const picture =
      "     1 #r. r.# .#r #r. r.# .#r #!. r.# .#r #r. \n"
      "    11 r.# .#r ??? \n"
      "\n" +
      kLegend + "\nbuckets: 12\n";
  EXPECT_EQ(text.substr(0, picture.size()), picture);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);

  // A tail that begins a line starts it with its own number; every bucket,
  // the last of a line too, is followed by a space.
  std::string const whole = draw(MapLook{}, 10, 1);
  EXPECT_EQ(whole.substr(0, whole.find("\n\n")),
            "     1 #r. r.# .#r #r. r.# .#r #!. r.# .#r #r. \n"
            "    11 ??? ");
  EXPECT_EQ(draw(MapLook{}, 0, 0).substr(0, kLegend.size() + 1),
            "\n" + kLegend);
}

// Colour changes only where the character's colour does, and each line and
// each legend entry ends back in the terminal's own colour.
TEST(InspectMapTest, ColourSetsOffEachRunOfOneCharacter) {
  MapLook look;
  look.colour = true;
  InspectMap map(look);
  std::string text;
  std::int32_t const states[] = {SLOT_OCUPADO, SLOT_OCUPADO, SLOT_VAZIO};
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
    map.appendRow(&text, 1, i, slot(states[i]));
  }
  map.appendRow(&text, 2, 0, slot(SLOT_LIBERADO));
  map.appendRow(&text, 2, 1, slot(9, kFaultState));
  map.appendRow(&text, 2, 2, slot(SLOT_LIBERADO));
  InspectSummary summary;
  summary.buckets = 2;
  summary.tail = 1;
  map.appendSummary(&text, summary);
  std::string const line =
      "     1 \x1b[0;32m##\x1b[0m. \x1b[0;33mr\x1b[0;1;31m!\x1b[0;33mr "
      "\x1b[0;35m??? \x1b[0m\n";
  std::string const legend =
      "\n\x1b[0;32m#\x1b[0m occupied  . empty  \x1b[0;33mr\x1b[0m released  "
      "\x1b[0;1;31m!\x1b[0m fault  \x1b[0;35m???\x1b[0m partial bucket\n";
  EXPECT_EQ(text.substr(0, line.size() + legend.size()), line + legend);
}

TEST(InspectMapTest, OneBucketIsItsLineAndTheLegend) {
  unsigned char image[TAMANHO_BUCKET] = {};
  image[4] = 1;        // slot 1 occupied
  image[4 + 88] = 2;   // slot 2 released
  image[4 + 176] = 5;  // slot 3 a state that is a fault
  InspectMap map(MapLook{});
  std::string text;
  map.appendBucket(&text, image, 1234567, 2000000);
  EXPECT_EQ(text, "1234567 #r! \n\n" + kLegend);
}

}  // namespace

}  // namespace acesso
