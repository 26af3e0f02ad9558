// Chord head order with the selection flags, value units and a placed note's accidental.
#include "scorebuild/head_order.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "score/files/score_undo.h"
#include "score/score_globals.h"

namespace {

// Checks head sorting, dotted value units and accidental lookup on hand-made data. Sorting covers
// an inclusive range of byte offsets and moves entries of the global g_HeadFlags with the heads,
// so that array is cleared before and after use.
TEST(HeadOrderTest, HeadsSortByPositionAndCarryTheirFlags) {
  std::memset(g_HeadFlags, 0, sizeof g_HeadFlags);
  uint8_t chord[8] = {0x44, 0, 0, 0, 0, 17 | 0x40, 13, 15};
  g_HeadFlags[0] = 1;  // the head at offset 5 (17) is selected
  SortChordNoteBytes(chord, 5, 7, 0);
  EXPECT_EQ(std::vector<uint8_t>(chord + 5, chord + 8), (std::vector<uint8_t>{13, 15, 17 | 0x40}));
  // Flags are indexed from the first head, not from the start of the chord: offset 5 is entry 0
  // and offset 7 is entry 2.
  EXPECT_EQ(g_HeadFlags[2], 1);
  EXPECT_EQ(g_HeadFlags[0], 0);

  uint8_t tab[8] = {0x44, 0, 0, 0, 0, 0x63, 0x25, 0x27};  // strings 3, 1, 1
  SortChordNoteBytes(tab, 5, 7, 1);
  EXPECT_EQ(std::vector<uint8_t>(tab + 5, tab + 8), (std::vector<uint8_t>{0x25, 0x27, 0x63}));
  uint8_t untouched[7] = {0x44, 0, 0, 0, 0, 20, 10};
  SortChordNoteBytes(untouched, 5, 6, 3);  // no such mode
  EXPECT_EQ(untouched[5], 20);
  std::memset(g_HeadFlags, 0, sizeof g_HeadFlags);
}

TEST(HeadOrderTest, DottedValueUnits) {
  struct Case {
    int32_t shift, dots, units;
  };
  // Each dot adds half the previous step, as in 32 + 16 + 8 = 56; at shift 0 the half is lost.
  for (const Case& c : {Case{5, 0, 32}, Case{5, 1, 48}, Case{5, 2, 56}, Case{4, 1, 24}, Case{0, 1, 1},
                        Case{15, 3, 1}, Case{5, -1, 0}}) {
    EXPECT_EQ(DottedValueUnits(c.shift, c.dots), c.units) << c.shift << "," << c.dots;
  }
}

TEST(HeadOrderTest, TheFirstAccidentalAttachmentGivesTheCode) {
  std::vector<PlacedNote> notes(2);
  std::memset(notes.data(), 0, sizeof(PlacedNote) * notes.size());
  notes[1].attachmentCount = 3;
  notes[1].attachments[0].kind = 0x90;
  notes[1].attachments[1].kind = 0x83;
  notes[1].attachments[2].kind = 0x81;
  // A note without attachments gives 0.
  EXPECT_EQ(NoteAccidentalCode(notes.data(), 0), 0);
  EXPECT_EQ(NoteAccidentalCode(notes.data(), 1), 4);
}

}  // namespace
