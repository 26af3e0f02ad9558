// The instrument lookup over the shipped instrument list: programs, clefs, transposition,
// polyphony and percussion pitches of instrument names.
#include <gtest/gtest.h>

#include <string>

#include "export_test_support.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/staff/staff_instrument.h"

namespace {

using export_test::MidiTest;

class InstrumentLookup : public MidiTest {};

struct Looked {
  int32_t program;
  int8_t transposition;
  InstrumentClefInfo clefs;
  uint8_t polyphony;
  uint8_t pitchMap[32];
};

Looked Lookup(const std::u16string& name, int32_t staff = -1) {
  Looked out{};
  out.program = LookupScoreStaffInstrument(name.c_str(), &out.transposition, staff, out.pitchMap, &out.clefs,
                                           &out.polyphony);
  return out;
}

TEST_F(InstrumentLookup, ProgramsClefsAndPolyphonyOfNames) {
  struct Case {
    const char16_t* name;
    int32_t program;
    uint8_t firstClef;
    uint8_t octave;
    int8_t transposition;
    uint8_t polyphony;
  };
  const Case cases[] = {
      {u"Acoustic Grand Piano", 1, kClefTrebleAndBass, 0, 0, kPolyphonyMany},
      {u"piano", 1, kClefTrebleAndBass, 0, 0, kPolyphonyMany},  // letters compared without case
      {u"Violin", 41, 2, 0, 0, kPolyphonySome},
      {u"Solo Violin 2", 41, 2, 0, 0, kPolyphonySome},  // found at a word start
      {u"Flute", 74, 2, 0, 0, kPolyphonyNone},
      {u"Celesta", 9, kClefTrebleAndBass, 0, 12, kPolyphonyMany},  // sounds an octave higher
      {u"Acoustic Bass", 33, 8, 1, 0, kPolyphonyNone},             // BASS8: an octave below
      {u"Harp", 47, kClefTrebleAndBass, 0, 0, kPolyphonyMany},
  };
  for (const Case& c : cases) {
    const Looked got = Lookup(c.name);
    const std::string name(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_EQ(got.program, c.program) << name;
    ASSERT_GE(got.clefs.count, 1) << name;
    EXPECT_EQ(got.clefs.clefs[0], c.firstClef) << name;
    EXPECT_EQ(got.clefs.octaves[0], c.octave) << name;
    EXPECT_EQ(got.transposition, c.transposition) << name;
    EXPECT_EQ(got.polyphony, c.polyphony) << name;
  }
}

TEST_F(InstrumentLookup, UnknownNamesGetTheDefaultsAndLongerMatchesWin) {
  for (const char16_t* name : {u"", u"Theremin of Doom", u"Pian"}) {
    const Looked got = Lookup(name);
    EXPECT_EQ(got.program, 1);
    EXPECT_EQ(got.clefs.count, 0);
    EXPECT_EQ(got.polyphony, kPolyphonyNone);
    EXPECT_EQ(got.pitchMap[12], 64);  // the default map: position 12 is the E of a treble clef
  }
  // "Electric Piano 1" is longer than "Piano" and wins over the grand piano's short name.
  EXPECT_EQ(Lookup(u"My Electric Piano 1").program, 5);
}

TEST_F(InstrumentLookup, PercussionEntriesFillThePitchMapForTrackNamesOnly) {
  const Looked kit = Lookup(u"Drum Kit");
  EXPECT_EQ(kit.program, 1005);
  ASSERT_EQ(kit.clefs.count, 1);
  EXPECT_EQ(kit.clefs.clefs[0], kClefPercussion);
  EXPECT_EQ(kit.pitchMap[59 - 48], 44);  // :59:45 -> position 11 plays key 44
  EXPECT_EQ(kit.pitchMap[1], 45);        // positions no pair names keep the default
}

// With a score staff index, the staff's own line count picks the percussion entries that apply
// (1000 + lines), and a TAB staff whose name matches nothing sounds as a guitar or a bass.
TEST_F(InstrumentLookup, ScoreStaffLinesChooseDrumKitsAndTabDefaults) {
  struct Case {
    const char* what;
    const char16_t* name;
    int32_t lines;
    bool tab;
    int32_t program;
    uint8_t clefCount;
    int32_t mapPosition;  // a pitch-map entry to check (0: none)
    uint8_t mapPitch;
  };
  const Case cases[] = {
      {"drum kit on five lines", u"Drums", 5, false, 1005, 1, 11, 44},
      {"kit name on a one-line staff", u"Drums", 1, false, 1, 0, 11, 62},
      {"snare on one line", u"Snare Drum", 1, false, 1001, 1, 16, 38},
      {"snare on five lines", u"Snare Drum", 5, false, 1, 0, 16, 71},
      {"bongos on two lines", u"Bongos", 2, false, 1002, 1, 0, 0},
      {"a program entry on any staff", u"Violin", 1, false, 41, 1, 0, 0},
      {"unknown name, six-line TAB", u"Zither of Doom", 6, true, 26, 0, 0, 0},
      {"unknown name, four-line TAB", u"Zither of Doom", 4, true, 33, 0, 0, 0},
      {"empty name, four-line TAB", u"", 4, true, 33, 0, 0, 0},
      {"unknown name, ordinary staff", u"Zither of Doom", 5, false, 1, 0, 0, 0},
  };
  constexpr int32_t kStaff = 3;
  for (const Case& c : cases) {
    g_ScoreDocument.descriptors[kStaff].lineCount = c.lines;
    g_ScoreDocument.descriptors[kStaff].tabStaff = c.tab ? 1 : 0;
    const Looked got = Lookup(c.name, kStaff);
    EXPECT_EQ(got.program, c.program) << c.what;
    EXPECT_EQ(got.clefs.count, c.clefCount) << c.what;
    if (c.mapPosition != 0) {
      EXPECT_EQ(got.pitchMap[c.mapPosition], c.mapPitch) << c.what;
    }
  }
  g_ScoreDocument.descriptors[kStaff] = StaffDescriptor{};
  // A track name (-1) reaches every entry, whatever the score holds.
  EXPECT_EQ(Lookup(u"Drums").program, 1005);
  EXPECT_EQ(Lookup(u"Snare Drum").program, 1001);
}

}  // namespace
